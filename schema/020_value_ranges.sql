-- Amounts and dates that no register can hold are refused by the tables themselves, whoever
-- writes them (a workstation, a bank file, a restored backup): a payment of ten billion roubles or
-- more either way, or dated before 1900 or from 2100 on, and a subscriber paid up to such a date.
-- Rows that break the rule already are named, with their key, before anything changes.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

-- The checks of a table of payments: the register korvel.oplata or one of the month's archives
-- korvel.oplata<month>_<year>. The first row that breaks them stops it, named.
create function korvel.add_payment_range_checks(p_table text) returns void
language plpgsql
set search_path = pg_catalog, pg_temp
as $$
declare
    r record;
begin
    if p_table is null or p_table !~ '^oplata(([1-9]|1[0-2])_[0-9]{4})?$' then
        raise exception 'not a table of payments: %', p_table using errcode = '22023';
    end if;
    execute format(
        'select oplata_id, id_abonenta, data_platega, summa_platega from korvel.%I '
        'where not (data_platega >= date ''1900-01-01'' and data_platega < date ''2100-01-01'') '
        'or not (summa_platega > -10000000000 and summa_platega < 10000000000) order by oplata_id limit 1',
        p_table) into r;
    if r.oplata_id is not null then
        raise exception 'В таблице korvel.% платёж % (лицевой счёт %) от % на сумму %: такой суммы или даты '
                        'в реестре быть не может (суммы меньше десяти миллиардов, даты с 1900 по 2099 год)',
                        p_table, r.oplata_id, r.id_abonenta, r.data_platega, r.summa_platega
            using errcode = '23514';
    end if;
    execute format(
        'alter table korvel.%I add constraint %I check (summa_platega > -10000000000 and summa_platega < 10000000000), '
        'add constraint %I check (data_platega >= date ''1900-01-01'' and data_platega < date ''2100-01-01'')',
        p_table, p_table || '_summa_platega_range', p_table || '_data_platega_range');
end
$$;

revoke execute on function korvel.add_payment_range_checks(text) from public;

do $$
declare
    t record;
    r record;
begin
    for t in
        select c.relname from pg_class c
        where c.relnamespace = 'korvel'::regnamespace and c.relkind = 'r'
          and c.relname ~ '^oplata(([1-9]|1[0-2])_[0-9]{4})?$'
        order by c.relname
    loop
        perform korvel.add_payment_range_checks(t.relname);
    end loop;

    select id_abonenta, data_zakld into r from korvel.abonenti
    where not (data_zakld >= date '1900-01-01' and data_zakld < date '2100-01-01')
    order by id_abonenta limit 1;
    if r.id_abonenta is not null then
        raise exception 'Абонент % оплатил по %: такой даты в реестре быть не может (даты с 1900 по 2099 год)',
                        r.id_abonenta, r.data_zakld
            using errcode = '23514';
    end if;
end
$$;

alter table korvel.abonenti add constraint abonenti_data_zakld_range
    check (data_zakld >= date '1900-01-01' and data_zakld < date '2100-01-01');
