-- The charge history: every closed charging period kept with what it charged, and the moment each
-- payment was recorded, so that statements and the overview tell past months as they were.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

-- ---------------------------------------------------------------------------------------------
-- Closed periods
-- ---------------------------------------------------------------------------------------------

-- One row per charging period closed (by a tariff change), written by the balance writer in the
-- unit of work that closes it, from the subscriber's row as it was:
--   period_start       data_zakld of the period (null when it had none);
--   period_end         the day it was closed; the period's months are counted up to it;
--   closed_at          the moment it was closed: payments recorded before it were the period's;
--   tariff, benefit    the fee (znachenie) and the benefit percent (znachl) it was charged at;
--   monthly_charge     the fee less the benefit, exact;
--   months             the whole months charged (before the disconnected days);
--   disconnected_days  the days of the period the subscriber was disconnected;
--   disconnected_from  the day the disconnection still running at the close began, if any;
--   charged            what the period charged, exact: monthly_charge × mesrab;
--   debt_brought       dolg, the debt brought into the period;
--   paid               summa, the payments recorded in the period;
--   debt_closed        the debt carried into the next period (its dolg).
-- Periods that were current when this history began are not in it: a register's history starts at
-- each subscriber's period current then.
create table korvel.charge_history (
    id bigserial primary key,
    id_abonenta bigint not null references korvel.abonenti (id_abonenta) on delete cascade,
    period_start date,
    period_end date not null,
    closed_at timestamptz not null default clock_timestamp(),
    tariff numeric,
    benefit integer,
    monthly_charge numeric,
    months integer not null default 0,
    disconnected_days integer not null default 0,
    disconnected_from date,
    charged numeric,
    debt_brought numeric(12,2) not null default 0,
    paid numeric(12,2) not null default 0,
    debt_closed numeric(12,2)
);
create index charge_history_account_idx on korvel.charge_history (id_abonenta, closed_at);
create index charge_history_end_idx on korvel.charge_history (period_end);

-- The day the history began: months before it are counted from the periods current then only.
create table korvel.charge_history_start (
    started date not null
);
insert into korvel.charge_history_start (started) values (korvel.today());

-- ---------------------------------------------------------------------------------------------
-- When a payment was recorded
-- ---------------------------------------------------------------------------------------------

-- The time a payment row was written. A payment counts in the period current when it was
-- recorded, whatever day it is dated; the clock of the statement, not of the transaction, so that
-- a payment that waited for a period to close is later than the close. Payments recorded before
-- this step have none.
alter table korvel.oplata add column recorded_at timestamptz default clock_timestamp();

-- The payment archives get the column as well, and an index on the account for the statements
-- and the overview that look a subscriber's payments up in each of them.
do $$
declare
    a record;
begin
    for a in select distinct s.imy from korvel.spisarh s
             where s.imy ~ '^[0-9]{1,2}_[0-9]{4}$' and to_regclass('korvel.oplata' || s.imy) is not null
    loop
        execute format('alter table korvel.%I add column if not exists recorded_at timestamptz',
                       'oplata' || a.imy);
        execute format('create index if not exists %I on korvel.%I (id_abonenta)',
                       'oplata' || a.imy || '_abonent_idx', 'oplata' || a.imy);
    end loop;
end
$$;

-- ---------------------------------------------------------------------------------------------
-- A period month by month
-- ---------------------------------------------------------------------------------------------

-- The months of a charging period from p_start up to p_end (today for the current period, the
-- closing day for a closed one), for a statement: one row per month begun, k from 1; the last row
-- is the month not yet complete (accrued false) when p_end falls inside one. For each:
--   month_start, span_end  the days the month covers (span_end the day it accrues, or p_end);
--   cumulative             the charges of months 1..k at p_monthly (rounded once, so that the
--                          months add up to the kopeck to what they cost together); null for the
--                          incomplete month;
--   off_days               the days of the disconnection running since p_off_from within the month;
--   off_before             what the earlier days of the period (p_earlier_days, not dated) take off;
--   off_cumulative         what the disconnected days up to this month take off the charges: the
--                          earlier days of the period (p_earlier_days, not dated) and the running
--                          disconnection's days, each day a thirtieth of the monthly charge.
create function korvel.period_months(p_start date, p_end date, p_monthly numeric, p_earlier_days integer,
                                     p_off_from date)
returns table (k integer, month_start date, span_end date, accrued boolean, cumulative numeric,
               off_days integer, off_before numeric, off_cumulative numeric)
language sql stable parallel safe as $$
    select x.k, x.month_start, x.span_end, x.k <= x.n, case when x.k <= x.n then round(p_monthly * x.k, 2) end,
           x.off_days, round(p_monthly * coalesce(p_earlier_days, 0) / 30.0, 2),
           round(p_monthly * (coalesce(p_earlier_days, 0) + sum(x.off_days) over (order by x.k)) / 30.0, 2)
    from (select s.k, s.n, s.month_start, s.span_end,
                 case when p_off_from is null then 0
                      else greatest(0, s.span_end - greatest(s.month_start, p_off_from)) end as off_days
          from (select g.k, w.n, (p_start + make_interval(months => g.k - 1))::date as month_start,
                       least((p_start + make_interval(months => g.k))::date, p_end) as span_end
                from (select korvel.whole_months(p_start, p_end) as n) w
                cross join generate_series(1, w.n + 1) g(k)) s) x
    where p_monthly is not null and x.month_start < p_end
    order by x.k
$$;

-- ---------------------------------------------------------------------------------------------
-- Archived payments by month, place and city
-- ---------------------------------------------------------------------------------------------

-- The totals of each payment archive by the month of the payment's date, the place of payment (a
-- blank place as 'не указано') and the payer's city when the month was archived: archives never
-- change, so the overview reads these few rows instead of every archived payment. Written by the
-- archiving in its transaction; the archives made before this step are added here.
create table korvel.archived_payment_totals (
    archive varchar(20) not null,
    month date not null,
    place varchar(100) not null,
    id_gorod integer,
    total numeric(14,2) not null,
    payments bigint not null
);
create index archived_payment_totals_month_idx on korvel.archived_payment_totals (month);

do $$
declare
    a record;
begin
    for a in select distinct s.imy from korvel.spisarh s
             where s.imy ~ '^[0-9]{1,2}_[0-9]{4}$' and to_regclass('korvel.oplata' || s.imy) is not null
    loop
        execute format('insert into korvel.archived_payment_totals (archive, month, place, id_gorod, total, payments) '
                       'select %L, date_trunc(''month'', o.data_platega)::date, '
                       'coalesce(nullif(btrim(o.prizn), ''''), ''не указано''), st.id_gorod, '
                       'sum(o.summa_platega), count(*) from korvel.%I o '
                       'left join korvel.abonenti ab on ab.id_abonenta = o.id_abonenta '
                       'left join korvel.podezd pd on pd.id_podezd = ab.id_podezd '
                       'left join korvel.street st on st.id_street = pd.id_street group by 2, 3, 4',
                       a.imy, 'oplata' || a.imy);
    end loop;
end
$$;
