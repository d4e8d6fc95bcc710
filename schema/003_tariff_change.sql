-- Closing a subscriber's charging period when its tariff changes, computed from the stored row as
-- it is at the moment of the update.
--
-- Only functions are added: no table or view changes. Applied by the schema installer inside a
-- transaction; the note at the head of 001_base.sql on colons applies here too.

-- The monthly charge M of a tariff and a benefit: the tariff less the benefit percent. Null when
-- either row is missing, as in the views.
create function korvel.monthly_charge(p_id_tarifa integer, p_id_lgoti integer) returns numeric
language sql stable parallel safe as $$
    select (100*t.znachenie - l.znachl*t.znachenie)/100
    from korvel.tarifi t, korvel.lgota l
    where t.id_tarifa = p_id_tarifa and l.id_lgoti = p_id_lgoti
$$;

-- The account of a subscriber after the charging period is closed on korvel.today(), from the
-- row given (the row being updated, so that a payment committed meanwhile is counted):
-- - the debt X is the debt D as the views count it, M × mesrab − summa + dolg, unrounded, in
--   either charging mode (the mode decides what a notice asks for, not what is owed);
-- - paid ahead (p_paid_ahead and X below 0): k whole months at M are kept as paid (k = 0 when M
--   is 0), dolg := X + M × k, and charging starts k months after the later of data_zakld and
--   today;
-- - otherwise a period that started today or earlier is closed: dolg := X, charging from today;
-- - anything else (a period that starts later, an unknown debt) is not closed: changed is false.
-- The caller moves summa into summa2 and sets summa and d_otkl to 0 where changed is true.
create function korvel.closed_period(a korvel.abonenti, p_paid_ahead boolean,
                                     out changed boolean, out dolg numeric, out data_zakld date)
language plpgsql stable as $$
declare
    t date := korvel.today();
    m numeric := korvel.monthly_charge(a.id_tarifa, a.id_lgoti);
    x numeric;
    k integer := 0;
begin
    x := m * korvel.mesrab(a.data_zakld, a.d_otkl, a.otkl, a.data_otkl) - a.summa + a.dolg;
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
