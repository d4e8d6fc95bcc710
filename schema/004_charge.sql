-- The charge and debt quantities, defined once: every list, notice, export and the tariff change
-- read them from korvel.charge() instead of spelling the arithmetic out themselves.
--
-- Only functions and views change, and the scratch table otkl, which nothing reads any more,
-- goes. Applied by the schema installer inside a transaction; the note at the head of
-- 001_base.sql on colons applies here too.

-- ---------------------------------------------------------------------------------------------
-- The quantities
-- ---------------------------------------------------------------------------------------------

-- The monthly charge M of a tariff value and a benefit percent: the tariff less the benefit.
-- Null when either is missing.
create function korvel.monthly_charge(p_znachenie numeric, p_znachl integer) returns numeric
language sql immutable parallel safe as $$
    select (100*p_znachenie - p_znachl*p_znachenie)/100
$$;

-- The quantities of one subscriber (a row of d_abonenta) for notices covering p_months months,
-- charged in arrears (the months just past, already part of the debt) or in advance (the
-- months to come, added to the debt):
--   monthly_charge  M, exact;
--   debt_exact      D = M × mesrab − summa + dolg, exact: what is owed today;
--   debt            D rounded to kopecks;
--   period_charge   M × N rounded to kopecks: the charge of the period a notice covers;
--   prior_debt      the debt before that period: debt in advance, debt − period_charge in arrears;
--   amount_due      what a notice asks for: debt + period_charge in advance, debt in arrears;
--   barcode_amount  amount_due + 1000000000, the amount field of the payment barcode;
--   paid            summa + summa2, everything paid.
-- The debt and the period charge are each rounded once, half away from zero, and the rest is
-- sums of them, so that a notice's "Долг" plus "Начислено" is its "К оплате" and its sum, QR
-- code and barcode agree to the kopeck. A subscriber without a tariff or benefit row gets
-- nulls. A plain single SELECT, so that the planner inlines it into each statement: a list
-- computes only the columns it reads and costs what its own rows cost.
create function korvel.charge(s korvel.d_abonenta, p_months integer, p_in_arrears boolean)
returns table (monthly_charge numeric, debt_exact numeric, debt numeric, period_charge numeric,
               prior_debt numeric, amount_due numeric, barcode_amount numeric, paid numeric)
language sql stable parallel safe as $$
    select r.m,
           r.dx,
           r.debt,
           r.period,
           case when p_in_arrears then r.debt - r.period else r.debt end,
           case when p_in_arrears then r.debt else r.debt + r.period end,
           case when p_in_arrears then r.debt else r.debt + r.period end + 1000000000,
           (s).summa + (s).summa2
    from (select q.m, q.dx, round(q.dx, 2) as debt, round(q.m * p_months, 2) as period
          from (select korvel.monthly_charge((s).znachenie, (s).znachl) as m,
                       korvel.monthly_charge((s).znachenie, (s).znachl) * (s).mesrab - (s).summa + (s).dolg as dx) q) r
$$;

-- ---------------------------------------------------------------------------------------------
-- The debtors list
-- ---------------------------------------------------------------------------------------------

-- Every subscriber with the debt owed today, rounded to kopecks, as xxx; the charging mode and
-- the months per notice do not change what is owed.
create or replace view korvel.d_dolg1 as
select d.*,
       c.debt as xxx
from korvel.d_abonenta d
cross join lateral korvel.charge(d, 1, false) c;

-- ---------------------------------------------------------------------------------------------
-- Closing a period on a tariff change
-- ---------------------------------------------------------------------------------------------

-- As before, with M and D taken from korvel.charge() over the row being updated.
create or replace function korvel.closed_period(a korvel.abonenti, p_paid_ahead boolean,
                                                out changed boolean, out dolg numeric, out data_zakld date)
language plpgsql stable as $$
declare
    t date := korvel.today();
    v korvel.d_abonenta;
    m numeric;
    x numeric;
    k integer := 0;
begin
    select t2.znachenie, l.znachl into v.znachenie, v.znachl
    from (select 1) one
    left join korvel.tarifi t2 on t2.id_tarifa = a.id_tarifa
    left join korvel.lgota l on l.id_lgoti = a.id_lgoti;
    v.mesrab := korvel.mesrab(a.data_zakld, a.d_otkl, a.otkl, a.data_otkl);
    v.summa := a.summa;
    v.summa2 := a.summa2;
    v.dolg := a.dolg;
    select c.monthly_charge, c.debt_exact into m, x from korvel.charge(v, 1, false) c;
    changed := false;
    if x is null then
        return;
    end if;
    if p_paid_ahead and x < 0 then
        if m > 0 then
            k := trunc(-x / m);
        end if;
        changed := true;
        dolg := round(x + m * k, 2);
        data_zakld := (greatest(a.data_zakld, t) + make_interval(months => k))::date;
    elsif a.data_zakld <= t then
        changed := true;
        dolg := round(x, 2);
        data_zakld := t;
    end if;
end
$$;

-- The monthly charge by keys is read by nothing now.
drop function korvel.monthly_charge(integer, integer);

-- ---------------------------------------------------------------------------------------------
-- The disconnection scratch table
-- ---------------------------------------------------------------------------------------------

-- The views count the days of the current disconnection from data_otkl themselves; the table
-- the workstations used to refill on every activation is read by nothing.
drop table if exists korvel.otkl;
