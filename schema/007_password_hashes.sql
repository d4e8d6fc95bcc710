-- Operators' passwords are kept as one-way hashes (Blowfish crypt of pgcrypto), never in clear:
-- a stored password is hashed on insert, and a typed one is compared in SQL,
--   select exists (select 1 from korvel.parol where parol = korvel.parol_hash(:typed, parol))
-- so the client never reads the list. Passwords stored in clear before this step are hashed here.
--
-- The column keeps its meaning for the password list's statements: the list's insert gives the
-- clear text, which the trigger turns into its hash; a second row with the same password (each
-- hash has its own salt, so no index can see it) and a password longer than 15 characters are
-- refused as the unique key and the varchar(15) column refused them before.

do $$
begin
    if not exists (select 1 from pg_extension where extname = 'pgcrypto') then
        create extension pgcrypto with schema korvel;
    end if;
end
$$;

-- The hash of a password with the given salt (a stored hash as salt gives that hash again for
-- the right password), or with a new Blowfish salt when none is given. Calls pgcrypto in the
-- schema it is installed in, whatever the caller's search path.
do $$
declare
    s text := (select n.nspname from pg_extension e join pg_namespace n on n.oid = e.extnamespace
               where e.extname = 'pgcrypto');
begin
    execute format($f$
        create function korvel.parol_hash(p_typed text, p_salt text default null) returns text
        language sql volatile
        set search_path = %I, pg_catalog
        as 'select crypt(p_typed, coalesce(p_salt, gen_salt(''bf'')))'
    $f$, s);
end
$$;

alter table korvel.parol drop constraint parol_parol_key;
alter table korvel.parol alter column parol type text;
update korvel.parol set parol = korvel.parol_hash(parol) where parol is not null;
alter table korvel.parol add constraint parol_parol_hashed check (parol like '$2_$%');

create function korvel.parol_before_insert() returns trigger
language plpgsql as $$
begin
    if new.parol is null then
        return new; -- a row without a password admits nobody
    end if;
    if length(new.parol) > 15 then
        raise exception 'value too long for type character varying(15)' using errcode = '22001';
    end if;
    -- One insert at a time decides on duplicates (a lock that needs no privilege on the table).
    perform pg_advisory_xact_lock(hashtext('korvel.parol'));
    if exists (select 1 from korvel.parol p where p.parol = korvel.parol_hash(new.parol, p.parol)) then
        raise exception 'duplicate key value violates unique constraint "parol_parol_key"'
            using errcode = '23505';
    end if;
    new.parol := korvel.parol_hash(new.parol);
    return new;
end
$$;

create trigger parol_hash before insert on korvel.parol
    for each row execute function korvel.parol_before_insert();

-- A stored password is never changed in place: delete it and add the new one.
create function korvel.parol_before_update() returns trigger
language plpgsql as $$
begin
    raise exception 'passwords are not changed in place' using errcode = '42501';
end
$$;

create trigger parol_no_update before update of parol on korvel.parol
    for each row execute function korvel.parol_before_update();
