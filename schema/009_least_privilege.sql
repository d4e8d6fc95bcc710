-- The schema korvel is the administrator's: the operators' roles read and write the register but
-- create nothing in it, so that no function, view or table an operator made can run as the
-- administrator who calls or reads it.
--
-- - CREATE on the schema stays with its owner alone.
-- - The month's payment archive (korvel.oplata<M>_<YYYY> and its view korvel.d_oplata<M>_<YYYY>)
--   is made by korvel.create_payment_archive, which runs as the schema's owner and makes only
--   names of that pattern; the archive is written and read by whoever may write and read the
--   payment register. Archives an operator made before are given to the schema's owner and their
--   views made anew.
-- - Functions an ordinary role made in the schema are dropped: with the right to create gone
--   they could only wait for someone to call them by mistake.
-- - The password list is reached only through functions: korvel.parol_matches checks a typed
--   password, korvel.parol_list lists entry numbers and dates, and korvel.parol_add and
--   korvel.parol_remove are the administrator's (no grant to anyone). Nobody else reads the
--   table. New hashes cost 2^10 rounds; a stored hash of fewer rounds is made anew the next time
--   its password is typed.
-- - korvel.schema_version records which program applied each step.
--
-- Every function that runs as its owner fixes its search path and names every object with its
-- schema. Applied by the schema installer inside a transaction; the note at the head of
-- 001_base.sql on colons applies here too.

-- ---------------------------------------------------------------------------------------------
-- Nobody but the owner creates in the schema
-- ---------------------------------------------------------------------------------------------

do $$
declare
    r record;
begin
    for r in
        select distinct a.grantee
        from pg_namespace n, aclexplode(n.nspacl) a
        where n.nspname = 'korvel' and a.privilege_type = 'CREATE' and a.grantee <> n.nspowner
    loop
        if r.grantee = 0 then
            execute 'revoke create on schema korvel from public';
        else
            execute format('revoke create on schema korvel from %s', r.grantee::regrole);
        end if;
    end loop;
end
$$;

-- ---------------------------------------------------------------------------------------------
-- The month's payment archive
-- ---------------------------------------------------------------------------------------------

-- The archive's view: the sixteen columns of the archive list, then the address columns the
-- journal reads from the current register's view as well. Replaces an older view of the name.
create function korvel.create_payment_archive_view(p_name text) returns void
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $$
declare
    g record;
begin
    if p_name is null or p_name !~ '^([1-9]|1[0-2])_[0-9]{4}$' then
        raise exception 'not the name of a payment archive: %', p_name using errcode = '22023';
    end if;
    execute format('drop view if exists korvel.%I', 'd_oplata' || p_name);
    execute format(
        'create view korvel.%I as select o.id_abonenta, o.data_platega, o.summa_platega, a.fio, '
        's.street, p.n_dom, a.n_kvartiri, a.otkl, p.korpus, p.n_podezda, a.dolg, a.summa2, o.prizn, '
        'p.id_podezd, g.city, o.oplata_id, p.id_street, p.litera_doma, '
        '(p.n_dom::text || coalesce(p.litera_doma, ''''))::varchar(110) as n_dom_s_literoy, '
        'a.n_kvartiri_liter, (a.n_kvartiri::text || coalesce(a.n_kvartiri_liter, ''''))::varchar(210) as nlk '
        'from korvel.%I o left join korvel.abonenti a using (id_abonenta) '
        'left join korvel.podezd p using (id_podezd) left join korvel.street s using (id_street) '
        'left join korvel.gorod g using (id_gorod)',
        'd_oplata' || p_name, 'oplata' || p_name);
    -- Read by whoever reads the payment register's view.
    for g in
        select distinct a.grantee
        from pg_class c, aclexplode(c.relacl) a
        where c.oid = 'korvel.d_oplata'::regclass and a.grantee <> c.relowner and a.grantee <> 0
          and a.privilege_type = 'SELECT'
    loop
        execute format('grant select on korvel.%I to %s', 'd_oplata' || p_name, g.grantee::regrole);
    end loop;
end
$$;

-- Creates the empty archive korvel.oplata<p_name> and its view for a name of the form
-- <month>_<year> (11_2016); any other name is refused, and so is an archive that exists. Whoever
-- holds a right on the payment register holds the same right on the archive (and, to insert,
-- on its sequence).
create function korvel.create_payment_archive(p_name text) returns void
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
        'prizn character varying(100), constraint %I primary key (oplata_id))',
        'oplata' || p_name, 'oplata_pkey' || p_name);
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

revoke execute on function korvel.create_payment_archive_view(text) from public;
revoke execute on function korvel.create_payment_archive(text) from public;

-- Archives an ordinary role made before: the table becomes the owner's (its sequence with it),
-- keeps its rows and loses triggers and rules its maker may have added, and the view is made
-- anew by the function above.
do $$
declare
    r record;
    owner_name text := (select nspowner::regrole::text from pg_namespace where nspname = 'korvel');
begin
    for r in
        select c.oid, c.relname, substring(c.relname from '^oplata(.*)$') as archive
        from pg_class c join pg_namespace n on n.oid = c.relnamespace
        join pg_roles o on o.oid = c.relowner
        where n.nspname = 'korvel' and c.relkind = 'r' and not o.rolsuper and c.relowner <> n.nspowner
          and c.relname ~ '^oplata([1-9]|1[0-2])_[0-9]{4}$'
    loop
        execute format('alter table korvel.%I owner to %s', r.relname, owner_name);
        perform korvel.create_payment_archive_view(r.archive);
    end loop;
    for r in
        select t.tgname, c.relname
        from pg_trigger t join pg_class c on c.oid = t.tgrelid join pg_namespace n on n.oid = c.relnamespace
        where n.nspname = 'korvel' and not t.tgisinternal and c.relname ~ '^oplata([1-9]|1[0-2])_[0-9]{4}$'
    loop
        execute format('drop trigger %I on korvel.%I', r.tgname, r.relname);
    end loop;
    for r in
        select w.rulename, c.relname
        from pg_rewrite w join pg_class c on c.oid = w.ev_class join pg_namespace n on n.oid = c.relnamespace
        where n.nspname = 'korvel' and c.relkind = 'r' and c.relname ~ '^oplata([1-9]|1[0-2])_[0-9]{4}$'
    loop
        execute format('drop rule %I on korvel.%I', r.rulename, r.relname);
    end loop;
    -- Views of the archive pattern left by someone other than a superuser are made anew (or
    -- dropped when their archive is gone).
    for r in
        select c.relname, substring(c.relname from '^d_oplata(.*)$') as archive
        from pg_class c join pg_namespace n on n.oid = c.relnamespace join pg_roles o on o.oid = c.relowner
        where n.nspname = 'korvel' and c.relkind = 'v' and not o.rolsuper and c.relowner <> n.nspowner
          and c.relname ~ '^d_oplata([1-9]|1[0-2])_[0-9]{4}$'
    loop
        if to_regclass('korvel.oplata' || r.archive) is null then
            execute format('drop view korvel.%I', r.relname);
        else
            perform korvel.create_payment_archive_view(r.archive);
        end if;
    end loop;
end
$$;

-- Functions an ordinary role (neither a superuser nor the schema's owner) made in the schema.
do $$
declare
    r record;
begin
    for r in
        select p.oid::regprocedure as signature, p.prokind
        from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_roles o on o.oid = p.proowner
        where n.nspname = 'korvel' and not o.rolsuper and p.proowner <> n.nspowner
          and not exists (select 1 from pg_depend d
                          where d.classid = 'pg_proc'::regclass and d.objid = p.oid and d.deptype = 'e')
    loop
        if r.prokind = 'p' then
            execute format('drop procedure %s cascade', r.signature);
        elsif r.prokind = 'a' then
            execute format('drop aggregate %s cascade', r.signature);
        else
            execute format('drop function %s cascade', r.signature);
        end if;
    end loop;
end
$$;

-- ---------------------------------------------------------------------------------------------
-- The password list
-- ---------------------------------------------------------------------------------------------

alter table korvel.parol add column data_vvoda date default current_date;

-- Nobody but the owner reads or writes the table itself.
do $$
declare
    r record;
begin
    for r in
        select distinct c.relname, a.grantee
        from pg_class c, aclexplode(c.relacl) a
        where c.oid in ('korvel.parol'::regclass, 'korvel.parol_id_parol_seq'::regclass)
          and a.grantee <> c.relowner
    loop
        if r.grantee = 0 then
            execute format('revoke all on korvel.%I from public', r.relname);
        else
            execute format('revoke all on korvel.%I from %s', r.relname, r.grantee::regrole);
        end if;
    end loop;
end
$$;

-- The hash of a password with the given salt (a stored hash as salt gives that hash again for
-- the right password), or with a new Blowfish salt of 2^10 rounds when none is given.
do $$
declare
    s text := (select n.nspname from pg_extension e join pg_namespace n on n.oid = e.extnamespace
               where e.extname = 'pgcrypto');
begin
    execute format($f$
        create or replace function korvel.parol_hash(p_typed text, p_salt text default null) returns text
        language sql volatile
        set search_path = %I, pg_catalog
        as 'select crypt(p_typed, coalesce(p_salt, gen_salt(''bf'', 10)))'
    $f$, s);
end
$$;

-- Whether the typed password is one of the list. A hash of fewer rounds than new ones get is
-- made anew from the password just typed, under the same entry number and date.
create function korvel.parol_matches(p_typed text) returns boolean
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $$
declare
    r record;
begin
    if p_typed is null or p_typed = '' then
        return false;
    end if;
    for r in select p.id_parol, p.parol, p.data_vvoda from korvel.parol p where p.parol is not null loop
        if r.parol = korvel.parol_hash(p_typed, r.parol) then
            if substring(r.parol from '^\$2.\$([0-9]+)\$')::integer < 10 then
                delete from korvel.parol where id_parol = r.id_parol;
                insert into korvel.parol (id_parol, parol, data_vvoda) values (r.id_parol, p_typed, r.data_vvoda);
            end if;
            return true;
        end if;
    end loop;
    return false;
end
$$;

-- The list as the administrator sees it: entry numbers and dates, never the hashes.
create function korvel.parol_list() returns table (id_parol integer, data_vvoda date)
language sql stable security definer
set search_path = pg_catalog, pg_temp
as $$
    select p.id_parol, p.data_vvoda from korvel.parol p order by p.id_parol
$$;

-- Adds a password (hashed by the table's trigger) and returns its entry number; a password in
-- the list already, or one longer than 15 characters, is refused.
create function korvel.parol_add(p_parol text) returns integer
language sql volatile security definer
set search_path = pg_catalog, pg_temp
as $$
    insert into korvel.parol (parol) values (p_parol) returning id_parol
$$;

-- Removes the password of the entry number; the number of entries removed.
create function korvel.parol_remove(p_id_parol integer) returns integer
language plpgsql volatile security definer
set search_path = pg_catalog, pg_temp
as $$
declare
    n integer;
begin
    delete from korvel.parol where id_parol = p_id_parol;
    get diagnostics n = row_count;
    return n;
end
$$;

revoke execute on function korvel.parol_matches(text) from public;
revoke execute on function korvel.parol_list() from public;
revoke execute on function korvel.parol_add(text) from public;
revoke execute on function korvel.parol_remove(integer) from public;
revoke execute on function korvel.parol_hash(text, text) from public;

-- The roles that use the schema now (the operators' groups) keep logging in and archiving.
do $$
declare
    r record;
begin
    for r in
        select distinct a.grantee
        from pg_namespace n, aclexplode(n.nspacl) a
        where n.nspname = 'korvel' and a.privilege_type = 'USAGE' and a.grantee <> n.nspowner and a.grantee <> 0
    loop
        execute format('grant execute on function korvel.parol_matches(text), korvel.parol_list(), '
                       'korvel.create_payment_archive(text) to %s', r.grantee::regrole);
    end loop;
end
$$;

-- ---------------------------------------------------------------------------------------------
-- Which program applied each step
-- ---------------------------------------------------------------------------------------------

alter table korvel.schema_version add column program text;
