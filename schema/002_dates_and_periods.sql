-- The date the views count from, the disconnected days of the current charging period, the range
-- of a benefit, and the address texts in one function each.
--
-- Only functions, views, a trigger and a constraint change: no table loses a column or a row.
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

-- ---------------------------------------------------------------------------------------------
-- Today
-- ---------------------------------------------------------------------------------------------

-- The date every charge quantity is counted to: the server's current date, unless the session's
-- setting korvel.today names another (tests pin month ends, 29 February and 31 December so).
create function korvel.today() returns date
language sql stable parallel restricted as $$
    select coalesce(nullif(current_setting('korvel.today', true), '')::date, current_date)
$$;

-- ---------------------------------------------------------------------------------------------
-- Address texts
-- ---------------------------------------------------------------------------------------------

-- The house as it is shown and searched everywhere: its number followed directly by its letter.
create function korvel.n_dom_s_literoy(p_n_dom integer, p_litera_doma varchar) returns varchar
language sql immutable parallel safe as $$
    select p_n_dom::text || coalesce(p_litera_doma, '')
$$;

-- The apartment as it is shown: its number followed directly by its letter.
create function korvel.nlk(p_n_kvartiri integer, p_n_kvartiri_liter varchar) returns varchar
language sql immutable parallel safe as $$
    select p_n_kvartiri::text || coalesce(p_n_kvartiri_liter, '')
$$;

-- ---------------------------------------------------------------------------------------------
-- Months charged
-- ---------------------------------------------------------------------------------------------

-- d_otkl holds the disconnected days of the current charging period, so a statement that moves
-- data_zakld starts the new period with none: the trigger below sets d_otkl to 0 in that very
-- statement, unless the statement itself gives d_otkl a new value.
create function korvel.abonenti_new_period() returns trigger
language plpgsql as $$
begin
    if new.data_zakld is distinct from old.data_zakld and new.d_otkl is not distinct from old.d_otkl then
        new.d_otkl := 0;
    end if;
    return new;
end
$$;

create trigger abonenti_new_period before update of data_zakld on korvel.abonenti
    for each row execute function korvel.abonenti_new_period();

-- Days of the current disconnection: the days since data_otkl while the apartment is
-- disconnected, else 0.
create or replace function korvel.dni_otkl(p_otkl boolean, p_data_otkl date) returns integer
language sql stable parallel restricted as $$
    select case when p_otkl and p_data_otkl is not null then greatest(korvel.today() - p_data_otkl, 0) else 0 end
$$;

-- Disconnected days of the current charging period: d_otkl (earlier disconnections within the
-- period) and the days of the current disconnection since the later of data_otkl and
-- data_zakld. Days before the period started are not charged anyway and must not be taken off
-- again; none count while the period lies ahead.
create function korvel.period_otkl_days(p_data_zakld date, p_d_otkl integer, p_otkl boolean, p_data_otkl date)
returns integer
language sql stable parallel restricted as $$
    select coalesce(p_d_otkl, 0)
           + case when p_otkl and p_data_otkl is not null
                  then greatest(korvel.today() - greatest(p_data_otkl, coalesce(p_data_zakld, p_data_otkl)), 0)
                  else 0 end
$$;

-- Monthly charges accrued since data_zakld as of today: the whole months elapsed less the
-- disconnected days of the period at 1/30 month per day, never below 0. numeric, so that the
-- debt stays exact to the kopeck whenever the months are whole (then it is a plain integer
-- value). Plain expressions, so that the planner inlines them into the views.
create function korvel.mesrab(p_data_zakld date, p_d_otkl integer, p_otkl boolean, p_data_otkl date)
returns numeric
language sql stable parallel restricted as $$
    select greatest(korvel.whole_months(p_data_zakld, korvel.today())
                    - case when korvel.period_otkl_days(p_data_zakld, p_d_otkl, p_otkl, p_data_otkl) > 0
                           then korvel.period_otkl_days(p_data_zakld, p_d_otkl, p_otkl, p_data_otkl) / 30.0
                           else 0 end, 0)
$$;

-- ---------------------------------------------------------------------------------------------
-- Benefits
-- ---------------------------------------------------------------------------------------------

-- A benefit is a discount of 0 to 100 %: more would make the monthly charge negative. A register
-- that already holds such a benefit keeps it (the rule then applies to new and changed rows only)
-- instead of failing to upgrade.
alter table korvel.lgota add constraint lgota_znachl_range check (znachl between 0 and 100) not valid;
do $$
begin
    alter table korvel.lgota validate constraint lgota_znachl_range;
exception when check_violation then
    null;
end
$$;

-- ---------------------------------------------------------------------------------------------
-- Views, read anew with the functions above
-- ---------------------------------------------------------------------------------------------

drop view korvel.d_dolg1;
drop view korvel.d_abonenta1;
drop view korvel.d_abonenta;
drop view korvel.d_podezda;
drop view korvel.d_oplata;
drop view korvel.d_zayavka;
drop function korvel.mesrab(date, integer, integer);

-- One row per subscriber with the address, tariff, benefit and the months charged.
create view korvel.d_abonenta as
select a.id_abonenta,
       a.id_podezd,
       a.otkl,
       a.fio,
       g.city,
       s.street,
       p.n_dom,
       p.litera_doma,
       p.n_podezda,
       a.n_kvartiri,
       a.n_phone,
       t.znachenie,
       l.znachl,
       a.data_zakld,
       a.prichina,
       a.summa,
       a.data_otkl,
       korvel.dni_otkl(a.otkl, a.data_otkl) as dni_otkl,
       a.d_otkl,
       p.korpus,
       a.dolg,
       a.summa2,
       korvel.mesrab(a.data_zakld, a.d_otkl, a.otkl, a.data_otkl) as mesrab,
       a.id_tarifa,
       s.id_gorod,
       a.n_kvartiri_liter,
       a.e_mail,
       korvel.n_dom_s_literoy(p.n_dom, p.litera_doma) as n_dom_s_literoy,
       korvel.nlk(a.n_kvartiri, a.n_kvartiri_liter) as nlk,
       a.id_lgoti,
       p.id_street,
       a.seriya_pasporta,
       a.n_pasporta,
       a.kem_vidan,
       a.data_vidachi,
       a.data_rassilki
from korvel.abonenti a
left join korvel.podezd p on p.id_podezd = a.id_podezd
left join korvel.street s on s.id_street = p.id_street
left join korvel.gorod g on g.id_gorod = s.id_gorod
left join korvel.tarifi t on t.id_tarifa = a.id_tarifa
left join korvel.lgota l on l.id_lgoti = a.id_lgoti;

-- The whole register read by the main window: the same rows and columns.
create view korvel.d_abonenta1 as
select * from korvel.d_abonenta;

-- The debtors list: every subscriber with the current debt rounded to kopecks.
create view korvel.d_dolg1 as
select d.*,
       round(((100*znachenie-znachl*znachenie)/100)*mesrab-summa+dolg, 2) as xxx
from korvel.d_abonenta d;

-- One row per entrance with its address and equipment maker.
create view korvel.d_podezda as
select p.id_podezd,
       p.id_street,
       p.id_firmi,
       s.id_gorod,
       g.city,
       s.street,
       p.n_dom,
       p.litera_doma,
       p.korpus,
       p.n_podezda,
       p.koll_abon,
       p.data_montaga,
       p.data_nachisl,
       p.parol,
       p.data_nachis,
       f.name,
       korvel.n_dom_s_literoy(p.n_dom, p.litera_doma) as n_dom_s_literoy
from korvel.podezd p
left join korvel.street s on s.id_street = p.id_street
left join korvel.gorod g on g.id_gorod = s.id_gorod
left join korvel.firma f on f.id_firmi = p.id_firmi;

-- One row per payment with the payer and the payer's address.
create view korvel.d_oplata as
select o.oplata_id,
       o.id_abonenta,
       o.data_platega,
       o.summa_platega,
       o.prizn,
       a.fio,
       a.otkl,
       a.dolg,
       a.summa2,
       a.n_kvartiri,
       a.n_kvartiri_liter,
       korvel.nlk(a.n_kvartiri, a.n_kvartiri_liter) as nlk,
       a.id_podezd,
       p.n_podezda,
       p.n_dom,
       p.litera_doma,
       korvel.n_dom_s_literoy(p.n_dom, p.litera_doma) as n_dom_s_literoy,
       p.korpus,
       p.id_street,
       s.street,
       g.city
from korvel.oplata o
left join korvel.abonenti a on a.id_abonenta = o.id_abonenta
left join korvel.podezd p on p.id_podezd = a.id_podezd
left join korvel.street s on s.id_street = p.id_street
left join korvel.gorod g on g.id_gorod = s.id_gorod;

-- One row per service request with the subscriber, the entrance's address and the employee.
create view korvel.d_zayavka as
select z.id_zayavki,
       z.data_vvoda,
       z.id_abonenta,
       z.text_zayavki,
       z.status,
       z.data_vipolneniya,
       z.chto_sdelsno,
       z.id_sotrudnika,
       so.fio_sot,
       a.fio,
       a.n_kvartiri,
       a.n_kvartiri_liter,
       korvel.nlk(a.n_kvartiri, a.n_kvartiri_liter) as nlk,
       z.id_podezd,
       p.n_podezda,
       p.n_dom,
       p.litera_doma,
       korvel.n_dom_s_literoy(p.n_dom, p.litera_doma) as n_dom_s_literoy,
       p.korpus,
       p.id_street,
       s.street,
       g.city
from korvel.zayavka z
left join korvel.abonenti a on a.id_abonenta = z.id_abonenta
left join korvel.podezd p on p.id_podezd = z.id_podezd
left join korvel.street s on s.id_street = p.id_street
left join korvel.gorod g on g.id_gorod = s.id_gorod
left join korvel.sotrudnik so on so.id_sotrudnika = z.id_sotrudnika;
