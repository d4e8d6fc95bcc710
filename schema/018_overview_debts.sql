-- The overview's debts and current charges, taken in one pass over the subscribers and kept, so
-- that "Сводка" shows them at once with the moment they were taken, while a worker takes them
-- anew.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

-- What korvel.take_overview_debts() found, by kind:
--   1  the current periods' charges by city, the month the period began (start) and its whole
--      months: charged is the debt less what was brought forward plus what was paid;
--   2  the debts above 0 by entrance (id_podezd): debt and debtors;
--   3  the debts above 0 by city and the monthly charges owed (owed: 1, 2, 3, 6 for 4 to 6, 12 for
--      7 to 12, 13 for more; 0 without a tariff or benefit, -1 for a zero fee).
-- id_gorod is null for subscribers whose entrance or street names no city.
create table korvel.overview_debts (
    kind integer not null,
    id_gorod integer,
    start date,
    months integer,
    id_podezd integer,
    owed integer,
    charged numeric,
    debt numeric,
    debtors bigint not null default 0
);

-- When they were taken (one row): the moment and the day the charges were counted to.
create table korvel.overview_debts_taken (
    taken_at timestamptz not null,
    today date not null
);

-- Takes the figures anew for the whole register, in the caller's transaction; one taking at a
-- time. Runs as the schema's owner, so that an operator refreshes the figures without any right
-- on the tables that keep them. Each subscriber's charge comes from korvel.charge() over a row
-- made from the subscriber's own columns (the rest of korvel.d_abonenta left null, so that no
-- address join or date function is paid for; a column added to the view makes the cast fail
-- rather than the figures go wrong). The months charged, the whole months and the month the
-- period began are date arithmetic run once per distinct charging start (q), not per subscriber;
-- only a subscriber with disconnected days in the period or disconnected now has korvel.mesrab
-- run on the row itself, since for everyone else the disconnection columns count for nothing.
-- The charges owed are found by comparing the debt with multiples of the monthly charge: the
-- debt has two decimals and the charge at most four, so the debt is at most k charges exactly
-- when its quotient rounded up is at most k. "offset 0" keeps each level computed once.
create function korvel.take_overview_debts() returns timestamptz
language sql security definer
set search_path = pg_catalog, pg_temp
as $$
    select pg_advisory_xact_lock(hashtext('korvel.overview_debts'));
    delete from korvel.overview_debts;
    delete from korvel.overview_debts_taken;
    with q as materialized (
        select d.data_zakld, date_trunc('month', d.data_zakld)::date as start,
               korvel.mesrab(d.data_zakld, 0, false, null) as mesrab,
               korvel.whole_months(d.data_zakld, korvel.today()) as months
        from (select distinct data_zakld from korvel.abonenti where data_zakld is not null) d),
    s as (
        select a.id_podezd, st.id_gorod, q.start, q.months, a.summa, a.dolg, c.monthly_charge, c.debt
        from korvel.abonenti a
        left join q on q.data_zakld = a.data_zakld
        left join korvel.tarifi t on t.id_tarifa = a.id_tarifa
        left join korvel.lgota l on l.id_lgoti = a.id_lgoti
        left join korvel.podezd pd on pd.id_podezd = a.id_podezd
        left join korvel.street st on st.id_street = pd.id_street
        cross join lateral korvel.charge(row(null, null, null, null, null, null, null, null, null, null,
            null, t.znachenie, l.znachl, null, null, a.summa, null, null, null, null, a.dolg, a.summa2,
            case when q.data_zakld is not null and coalesce(a.d_otkl, 0) = 0 and not coalesce(a.otkl, false)
                 then q.mesrab else korvel.mesrab(a.data_zakld, a.d_otkl, a.otkl, a.data_otkl) end,
            null, null, null, null, null, null, null, null, null, null, null, null, null)::korvel.d_abonenta,
            1, false) c
        offset 0),
    o as (
        select s.id_gorod, s.start, s.months, s.id_podezd, s.debt, s.debt - s.dolg + s.summa as charged,
               case when s.monthly_charge is null then 0 when s.monthly_charge <= 0 then -1
                    when s.debt <= s.monthly_charge then 1 when s.debt <= 2 * s.monthly_charge then 2
                    when s.debt <= 3 * s.monthly_charge then 3 when s.debt <= 6 * s.monthly_charge then 6
                    when s.debt <= 12 * s.monthly_charge then 12 else 13 end as owed
        from s where s.debt > 0 or s.months > 0
        offset 0),
    w as (
        select case grouping(o.id_gorod, o.start, o.months, o.id_podezd, o.owed)
                    when 3 then 1 when 29 then 2 else 3 end as kind,
               o.id_gorod, o.start, o.months, o.id_podezd, o.owed,
               sum(o.charged) filter (where o.debt is not null and o.months > 0) as charged,
               sum(o.debt) filter (where o.debt > 0) as debt,
               count(*) filter (where o.debt > 0) as debtors
        from o
        group by grouping sets ((o.id_gorod, o.start, o.months), (o.id_podezd), (o.id_gorod, o.owed)))
    insert into korvel.overview_debts (kind, id_gorod, start, months, id_podezd, owed, charged, debt, debtors)
    select w.kind, w.id_gorod, w.start, w.months, w.id_podezd, w.owed,
           case when w.kind = 1 then w.charged end, case when w.kind <> 1 then w.debt end,
           case when w.kind <> 1 then w.debtors else 0 end
    from w where (w.kind = 1 and w.charged is not null) or (w.kind <> 1 and w.debtors > 0);
    insert into korvel.overview_debts_taken (taken_at, today) values (clock_timestamp(), korvel.today())
    returning taken_at;
$$;

-- The operators' groups read the figures and take them through the function only.
revoke all on korvel.overview_debts, korvel.overview_debts_taken from public;
do $$
declare
    r record;
begin
    for r in
        select distinct a.grantee
        from pg_namespace n, aclexplode(n.nspacl) a
        where n.nspname = 'korvel' and a.privilege_type = 'USAGE' and a.grantee <> n.nspowner and a.grantee <> 0
    loop
        execute format('revoke insert, update, delete, truncate on korvel.overview_debts, '
                       'korvel.overview_debts_taken from %s', r.grantee::regrole);
        execute format('grant select on korvel.overview_debts, korvel.overview_debts_taken to %s',
                       r.grantee::regrole);
    end loop;
end
$$;
