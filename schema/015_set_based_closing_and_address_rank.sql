-- The tariff change closes every period of a tariff in one statement, and the subscriber list
-- reads its address order from an index.
--
-- Functions, one column of the entrances with its trigger, and indexes: no table loses a column
-- or a row. Applied by the schema installer inside a transaction; the note at the head of
-- 001_base.sql on colons applies here too.

-- ---------------------------------------------------------------------------------------------
-- Closing a period
-- ---------------------------------------------------------------------------------------------

-- The closed period of a subscriber whose period began on p_data_zakld, whose monthly charge is
-- p_m and whose debt today is p_x (M × mesrab − summa + dolg, exact), closed on p_today:
--   changed     whether the period closes: it began on p_today or earlier, or, with p_paid_ahead,
--               the subscriber paid ahead (p_x below 0); never without a debt (no tariff or
--               benefit);
--   dolg        the debt fixed: p_x, or for one who paid ahead p_x + M × k, where k =
--               trunc(−p_x ÷ M) months stay paid (none when M is 0);
--   data_zakld  the new period's start: p_today, or k months after the later of p_data_zakld
--               and p_today for one who paid ahead.
-- Plain expressions in one SELECT, so that the planner inlines them into the statement that
-- closes the periods and each row's values are computed once.
create function korvel.period_closing(p_data_zakld date, p_m numeric, p_x numeric, p_today date,
                                      p_paid_ahead boolean)
returns table (changed boolean, dolg numeric, data_zakld date)
language sql immutable parallel safe as $$
    select coalesce(p_x is not null and (v.ahead or p_data_zakld <= p_today), false),
           case when v.ahead then round(p_x + p_m * v.k, 2) else round(p_x, 2) end,
           case when v.ahead then (greatest(p_data_zakld, p_today) + make_interval(months => v.k))::date
                else p_today end
    from (select coalesce(p_paid_ahead and p_x < 0, false) as ahead,
                 case when p_m > 0 and p_x < 0 then trunc(-p_x / p_m)::integer else 0 end as k) v
$$;

-- The closed period of one subscriber row, as before, now from the expressions above: the
-- monthly charge from its tariff and benefit, the debt as korvel.charge() computes it.
create or replace function korvel.closed_period(a korvel.abonenti, p_paid_ahead boolean,
                                                out changed boolean, out dolg numeric, out data_zakld date)
language sql stable as $$
    select c.changed, c.dolg, c.data_zakld
    from (select korvel.monthly_charge(t.znachenie, l.znachl) as m
          from (select 1) one
          left join korvel.tarifi t on t.id_tarifa = (a).id_tarifa
          left join korvel.lgota l on l.id_lgoti = (a).id_lgoti) r
    cross join lateral korvel.period_closing(
        (a).data_zakld, r.m,
        r.m * korvel.mesrab((a).data_zakld, (a).d_otkl, (a).otkl, (a).data_otkl) - (a).summa + (a).dolg,
        korvel.today(), p_paid_ahead) c
$$;

-- A tariff's subscribers in the order of their accounts, read from the index batch after batch
-- (a tariff change run from a window closes them a batch at a time); it serves every lookup by
-- the tariff alone as well.
create index abonenti_tarifa_account_idx on korvel.abonenti (id_tarifa, id_abonenta);
drop index korvel.abonenti_id_tarifa_idx;

-- ---------------------------------------------------------------------------------------------
-- The address order of the entrances
-- ---------------------------------------------------------------------------------------------

-- Each entrance's place in the address order of the subscriber list (city, street, house,
-- block, entrance: adres_rank; the same without the block: adres_rank_bez_korpusa), as rank()
-- over those columns gives it, so that entrances with the same address share a place. The list
-- reads the entrances in this order from the index and each entrance's subscribers in apartment
-- order from theirs, and so gives its first rows without sorting the whole register.
alter table korvel.podezd add column adres_rank integer, add column adres_rank_bez_korpusa integer;

-- Ranks every entrance again (a few thousand rows) and writes the places that changed. Runs after
-- each statement that adds, removes or moves an entrance or renames a street or a city. Such
-- changes made at the same time on two workstations rank one after the other, the second seeing
-- the first's committed rows, so no entrance is left without its place.
create function korvel.rank_entrances() returns trigger
language plpgsql as $$
begin
    perform pg_advisory_xact_lock(hashtext('korvel.rank_entrances'));
    update korvel.podezd p
    set adres_rank = r.adres_rank, adres_rank_bez_korpusa = r.adres_rank_bez_korpusa
    from (select p2.id_podezd,
                 rank() over (order by g.city, s.street, p2.n_dom, p2.korpus, p2.n_podezda) as adres_rank,
                 rank() over (order by g.city, s.street, p2.n_dom, p2.n_podezda) as adres_rank_bez_korpusa
          from korvel.podezd p2
          left join korvel.street s on s.id_street = p2.id_street
          left join korvel.gorod g on g.id_gorod = s.id_gorod) r
    where r.id_podezd = p.id_podezd
      and (p.adres_rank, p.adres_rank_bez_korpusa) is distinct from (r.adres_rank, r.adres_rank_bez_korpusa);
    return null;
end
$$;

create trigger podezd_rank after insert or delete or update of id_street, n_dom, korpus, n_podezda
    on korvel.podezd for each statement execute function korvel.rank_entrances();
create trigger street_rank after update of street, id_gorod
    on korvel.street for each statement execute function korvel.rank_entrances();
create trigger gorod_rank after update of city
    on korvel.gorod for each statement execute function korvel.rank_entrances();

-- The places of the entrances there are now.
update korvel.podezd p
set adres_rank = r.adres_rank, adres_rank_bez_korpusa = r.adres_rank_bez_korpusa
from (select p2.id_podezd,
             rank() over (order by g.city, s.street, p2.n_dom, p2.korpus, p2.n_podezda) as adres_rank,
             rank() over (order by g.city, s.street, p2.n_dom, p2.n_podezda) as adres_rank_bez_korpusa
      from korvel.podezd p2
      left join korvel.street s on s.id_street = p2.id_street
      left join korvel.gorod g on g.id_gorod = s.id_gorod) r
where r.id_podezd = p.id_podezd;

create index podezd_adres_rank_idx on korvel.podezd (adres_rank, id_podezd);
create index podezd_adres_rank_bez_korpusa_idx on korvel.podezd (adres_rank_bez_korpusa, id_podezd);
