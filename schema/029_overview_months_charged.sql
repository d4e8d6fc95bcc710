-- The overview's months charged from the dated events of each period: a month's figure is what the
-- period's charge grew by between the last day of the month before and the last day of the month,
-- the charge on a day being the register's own (the monthly charge times the months accrued by that
-- day less its disconnected days by then over 30). A month once past therefore never moves: later
-- days add to later months only. The months of closed periods are kept by city and month when the
-- close runs, so that reading them costs the same whatever the length of the charge history.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

-- ---------------------------------------------------------------------------------------------
-- A period's charge by calendar month
-- ---------------------------------------------------------------------------------------------

-- The period from p_start to p_end (the close, or today for a current period), its monthly charge
-- p_m, the disconnected days without a date p_undated (counted from the start, as the register
-- counts the days typed as earlier ones) and the dated disconnections p_offs (an upper bound of
-- NULL: still disconnected). For each calendar month from the start's to the end's: what the
-- period's charge, rounded to the kopeck, grew by in the month. The months add up to the
-- period's charge on p_end to the kopeck. No rows without a monthly charge. (This function and
-- the next are run once per period by the closing and the taking: compiling their small
-- statements, which the planner's estimates would have it do, took far longer than running them.)
create function korvel.period_month_charges(p_start date, p_end date, p_m numeric, p_undated integer,
                                            p_offs daterange[])
returns table (month date, charged numeric)
language sql stable parallel safe
set search_path = pg_catalog, pg_temp
set jit = off
as $$
    select c.month, c.upto - coalesce(lag(c.upto) over (order by c.month), 0)
    from (select g.month,
                 round(p_m * greatest(korvel.whole_months(p_start, g.t)
                                      - case when d.days > 0 then d.days / 30.0 else 0 end, 0), 2) as upto
          from (select (date_trunc('month', p_start) + make_interval(months => i))::date as month,
                       least((date_trunc('month', p_start) + make_interval(months => i + 1))::date - 1,
                             p_end) as t
                from generate_series(0, korvel.month_index(p_end) - korvel.month_index(p_start)) i) g
          cross join lateral (
              select coalesce(p_undated, 0)
                     + coalesce(sum(greatest(0, least(g.t, coalesce(upper(o), g.t)) - greatest(lower(o), p_start))),
                                0) as days
              from unnest(p_offs) o
              where not isempty(o)) d) c
    where p_m is not null and p_start is not null and p_end is not null
    order by c.month
$$;

-- The disconnections of one period of an account as the journal dates them: the reconnections
-- journalled after row p_after_id and before row p_before_id (NULL: no bound), each from the
-- disconnection journalled before it (or from the period's start), within the period from p_start;
-- and the disconnection still running at p_end from p_open_from. undated is what is left of the
-- period's p_days disconnected days on p_end: the days typed as earlier ones, without a date.
create function korvel.period_offs(p_account bigint, p_after_id bigint, p_before_id bigint, p_start date,
                                   p_end date, p_days integer, p_open_from date,
                                   out undated integer, out offs daterange[])
returns record
language sql stable
set search_path = pg_catalog, pg_temp
set jit = off
as $$
    with f as (
        select daterange(x.a, x.b) as o, x.b - x.a as days
        from (select greatest(coalesce((select d.event_date from korvel.account_journal d
                                        where d.id_abonenta = p_account and d.id < r.id and d.kind = 'disconnection'
                                        order by d.id desc limit 1), p_start), p_start) as a,
                     least(r.event_date, p_end) as b
              from korvel.account_journal r
              where r.id_abonenta = p_account and r.kind = 'reconnection' and r.id > coalesce(p_after_id, 0)
                and (p_before_id is null or r.id < p_before_id) and r.event_date is not null) x
        where x.a < x.b),
    v as (
        select greatest(p_open_from, p_start) as a
        where p_open_from is not null)
    select (coalesce(p_days, 0) - coalesce((select sum(f.days) from f), 0)
            - coalesce((select greatest(p_end - v.a, 0) from v), 0))::integer,
           coalesce((select array_agg(f.o) from f), '{}'::daterange[])
           || coalesce((select array_agg(daterange(v.a, null)) from v), '{}'::daterange[])
$$;

-- ---------------------------------------------------------------------------------------------
-- The closed periods' months, kept
-- ---------------------------------------------------------------------------------------------

-- What the closed periods charged by the city of the subscriber when the period closed (0: an
-- entrance or street without a city) and calendar month.
create table korvel.overview_closed_charges (
    id_gorod integer not null,
    month date not null,
    charged numeric not null,
    primary key (id_gorod, month)
);

-- Whether the months of a closed period were added to korvel.overview_closed_charges.
alter table korvel.charge_history add column months_kept boolean not null default false;
create index charge_history_months_kept_idx on korvel.charge_history (months_kept);

-- A period close runs this in its own transaction (the balance writer calls it after closing the
-- periods): the figures kept for the current periods are forgotten, as they include the periods
-- just closed (the next overview takes them anew), and the months of the periods closed since the
-- last call are added to the closed periods' months. The months of a closed period come from its
-- history row and the journal's dated disconnections, and add up to the charge the history keeps
-- (any difference, as for a period closed before the journal began, falls in the month it
-- closed). Waits for a taking under way; runs as the schema's owner, as the taking does.
create or replace function korvel.forget_overview_debts() returns void
language sql security definer
set search_path = pg_catalog, pg_temp
set jit = off
as $$
    select pg_advisory_xact_lock(hashtext('korvel.overview_debts'));
    delete from korvel.overview_debts;
    delete from korvel.overview_debts_taken;
    with h as (
        update korvel.charge_history h set months_kept = true
        where not h.months_kept
        returning h.id, h.id_abonenta, h.period_start, h.period_end, h.monthly_charge, h.disconnected_days,
                  h.disconnected_from, h.charged),
    k as (
        select h.*, coalesce(st.id_gorod, 0) as id_gorod
        from h
        left join korvel.abonenti a on a.id_abonenta = h.id_abonenta
        left join korvel.podezd pd on pd.id_podezd = a.id_podezd
        left join korvel.street st on st.id_street = pd.id_street
        where h.charged is not null and h.period_start is not null),
    -- Periods without a disconnected day: counted together by city, period and monthly charge.
    g as (
        select row_number() over () as g, k.id_gorod, k.period_start, k.period_end, k.monthly_charge,
               count(*) as n, sum(round(k.charged, 2)) as charged
        from k where k.disconnected_days = 0
        group by k.id_gorod, k.period_start, k.period_end, k.monthly_charge),
    gm as (
        select g.g, g.id_gorod, x.month, g.n * x.charged as charged
        from g
        cross join lateral korvel.period_month_charges(g.period_start, g.period_end, g.monthly_charge, 0, null) x),
    -- The others one by one, with their dated disconnections from the journal rows of the period
    -- (after the close before it, up to its own close).
    d as (
        select k.*,
               (select j.id from korvel.account_journal j
                where j.id_abonenta = k.id_abonenta and j.kind = 'period_closed' and j.history_id = k.id
                order by j.id limit 1) as closing_id
        from k where k.disconnected_days <> 0),
    dm as (
        select d.id, d.id_gorod, x.month, x.charged
        from d
        cross join lateral korvel.period_offs(
            d.id_abonenta,
            (select max(p.id) from korvel.account_journal p
             where p.id_abonenta = d.id_abonenta and p.kind = 'period_closed' and p.id < d.closing_id),
            coalesce(d.closing_id, 0), d.period_start, d.period_end, d.disconnected_days, d.disconnected_from) f
        cross join lateral korvel.period_month_charges(d.period_start, d.period_end, d.monthly_charge, f.undated,
                                                       f.offs) x),
    gs as (select gm.g, sum(gm.charged) as charged from gm group by gm.g),
    ds as (select dm.id, sum(dm.charged) as charged from dm group by dm.id),
    r as (
        select gm.id_gorod, gm.month, gm.charged from gm
        union all
        select g.id_gorod, date_trunc('month', g.period_end)::date, g.charged - coalesce(gs.charged, 0)
        from g left join gs on gs.g = g.g
        union all
        select dm.id_gorod, dm.month, dm.charged from dm
        union all
        select d.id_gorod, date_trunc('month', d.period_end)::date, round(d.charged, 2) - coalesce(ds.charged, 0)
        from d left join ds on ds.id = d.id)
    insert into korvel.overview_closed_charges as t (id_gorod, month, charged)
    select r.id_gorod, r.month, sum(r.charged) from r group by r.id_gorod, r.month having sum(r.charged) <> 0
    on conflict (id_gorod, month) do update set charged = t.charged + excluded.charged;
$$;

-- ---------------------------------------------------------------------------------------------
-- The current periods' months, taken with the debts
-- ---------------------------------------------------------------------------------------------

-- As before for the debts (kinds 2 and 3). Kind 1 now holds the current periods' charges by city
-- and calendar month (start: the month's first day; months: NULL), each month what the charge
-- grew by in it. Subscribers never disconnected in their period are counted together by city,
-- charge start and monthly charge; the others one by one, with their dated disconnections from
-- the journal since their last closed period. Without compiling the statement: its estimates
-- (the periods' months, the journal's rows) would have it compiled, which took longer than the
-- whole taking.
create or replace function korvel.take_overview_debts() returns timestamptz
language sql security definer
set search_path = pg_catalog, pg_temp
set jit = off
as $$
    select set_config('korvel.today',
                      case when exists (select 1 from pg_roles r where r.rolname = session_user and r.rolsuper)
                                or session_user = (select n.nspowner::regrole::text from pg_namespace n
                                                   where n.nspname = 'korvel')
                           then coalesce(current_setting('korvel.today', true), '') else '' end,
                      true);
    select pg_advisory_xact_lock(hashtext('korvel.overview_debts'));
    delete from korvel.overview_debts;
    delete from korvel.overview_debts_taken;
    with q as materialized (
        select d.data_zakld, korvel.mesrab(d.data_zakld, 0, false, null) as mesrab,
               korvel.whole_months(d.data_zakld, korvel.today()) as months
        from (select distinct data_zakld from korvel.abonenti where data_zakld is not null) d),
    s as (
        select a.id_abonenta, a.id_podezd, st.id_gorod, a.data_zakld, a.d_otkl, a.otkl, a.data_otkl, q.months,
               a.summa, a.dolg, c.monthly_charge, c.debt,
               q.data_zakld is not null and coalesce(a.d_otkl, 0) = 0 and not coalesce(a.otkl, false) as plain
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
        select s.id_podezd, s.id_gorod, s.debt,
               case when s.monthly_charge is null then 0 when s.monthly_charge <= 0 then -1
                    when s.debt <= s.monthly_charge then 1 when s.debt <= 2 * s.monthly_charge then 2
                    when s.debt <= 3 * s.monthly_charge then 3 when s.debt <= 6 * s.monthly_charge then 6
                    when s.debt <= 12 * s.monthly_charge then 12 else 13 end as owed
        from s where s.debt > 0
        offset 0),
    w as (
        select case grouping(o.id_gorod, o.id_podezd, o.owed) when 5 then 2 else 3 end as kind,
               o.id_gorod, o.id_podezd, o.owed, sum(o.debt) as debt, count(*) as debtors
        from o
        group by grouping sets ((o.id_podezd), (o.id_gorod, o.owed))),
    g as (
        select s.id_gorod, s.data_zakld, s.monthly_charge, count(*) as n
        from s
        where s.plain and s.monthly_charge is not null and s.debt is not null and s.months > 0
        group by s.id_gorod, s.data_zakld, s.monthly_charge),
    c as (
        select g.id_gorod, x.month, g.n * x.charged as charged
        from g
        cross join lateral korvel.period_month_charges(g.data_zakld, korvel.today(), g.monthly_charge, 0, null) x
        union all
        select s.id_gorod, x.month, x.charged
        from s
        cross join lateral korvel.period_offs(
            s.id_abonenta,
            (select max(p.id) from korvel.account_journal p
             where p.id_abonenta = s.id_abonenta and p.kind = 'period_closed'),
            null, s.data_zakld, korvel.today(),
            korvel.period_otkl_days(s.data_zakld, s.d_otkl, s.otkl, s.data_otkl),
            case when s.otkl then s.data_otkl end) f
        cross join lateral korvel.period_month_charges(s.data_zakld, korvel.today(), s.monthly_charge, f.undated,
                                                       f.offs) x
        where not s.plain and s.monthly_charge is not null and s.debt is not null and s.data_zakld is not null),
    wd as (
        insert into korvel.overview_debts (kind, id_gorod, id_podezd, owed, debt, debtors)
        select w.kind, w.id_gorod, w.id_podezd, w.owed, w.debt, w.debtors from w
        returning 1)
    insert into korvel.overview_debts (kind, id_gorod, start, charged)
    select 1, c.id_gorod, c.month, sum(c.charged) from c
    group by c.id_gorod, c.month having sum(c.charged) <> 0;
    insert into korvel.overview_debts_taken (taken_at, today) values (clock_timestamp(), korvel.today())
    returning taken_at;
$$;

-- ---------------------------------------------------------------------------------------------
-- The closed periods kept so far, and rights
-- ---------------------------------------------------------------------------------------------

select korvel.forget_overview_debts();

revoke all on korvel.overview_closed_charges from public;
do $$
declare
    r record;
begin
    for r in
        select distinct a.grantee
        from pg_namespace n, aclexplode(n.nspacl) a
        where n.nspname = 'korvel' and a.privilege_type = 'USAGE' and a.grantee <> n.nspowner and a.grantee <> 0
    loop
        execute format('revoke all on korvel.overview_closed_charges from %s', r.grantee::regrole);
        execute format('grant select on korvel.overview_closed_charges to %s', r.grantee::regrole);
    end loop;
end
$$;
