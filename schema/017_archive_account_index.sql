-- Every payment archive is indexed on the account, so that a subscriber's statement reads only
-- its own rows in each. The archives that existed when the charge history came were given the
-- index then, and those the month close has made since the archive kept recorded_at; but a
-- register that closed months in between made archives with the primary key only, and every
-- statement scanned each of them in full.
--
-- Indexes only. Applied by the schema installer inside a transaction; the note at the head of
-- 001_base.sql on colons applies here too.

do $$
declare
    a record;
begin
    for a in select distinct s.imy from korvel.spisarh s
             where s.imy ~ '^[0-9]{1,2}_[0-9]{4}$' and to_regclass('korvel.oplata' || s.imy) is not null
    loop
        execute format('create index if not exists %I on korvel.%I (id_abonenta)',
                       'oplata' || a.imy || '_abonent_idx', 'oplata' || a.imy);
    end loop;
end
$$;
