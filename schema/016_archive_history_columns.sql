-- The month's payment archive made by korvel.create_payment_archive keeps the moment each payment
-- was recorded (oplata.recorded_at) and is indexed on the account, as the archives that existed
-- when recorded_at came were given, so that a subscriber's statement reads only its own rows.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

create or replace function korvel.create_payment_archive(p_name text) returns void
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $$
declare
    g record;
begin
    if p_name is null or p_name !~ '^([1-9]|1[0-2])_[0-9]{4}$' then
        raise exception 'not the name of a payment archive: %', p_name using errcode = '22023';
    end if;
    execute format(
        'create table korvel.%I (oplata_id serial not null, id_abonenta bigint not null, '
        'data_platega date not null, summa_platega numeric(1000,2) not null, '
        'prizn character varying(100), recorded_at timestamptz, constraint %I primary key (oplata_id))',
        'oplata' || p_name, 'oplata_pkey' || p_name);
    execute format('create index %I on korvel.%I (id_abonenta)',
                   'oplata' || p_name || '_abonent_idx', 'oplata' || p_name);
    for g in
        select a.grantee, a.privilege_type
        from pg_class c, aclexplode(c.relacl) a
        where c.oid = 'korvel.oplata'::regclass and a.grantee <> c.relowner and a.grantee <> 0
          and a.privilege_type in ('SELECT', 'INSERT', 'UPDATE', 'DELETE')
    loop
        execute format('grant %s on korvel.%I to %s', g.privilege_type, 'oplata' || p_name,
                       g.grantee::regrole);
        if g.privilege_type = 'INSERT' then
            execute format('grant usage, select, update on sequence korvel.%I to %s',
                           'oplata' || p_name || '_oplata_id_seq', g.grantee::regrole);
        end if;
    end loop;
    perform korvel.create_payment_archive_view(p_name);
end
$$;
