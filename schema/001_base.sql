-- Base schema of the workstation's database: tables, sequences, keys, indexes, functions and views of schema korvel.
--
-- Applied once by the schema installer inside a transaction and recorded in korvel.schema_version.
-- The script must not contain a colon followed by a letter outside comments, quoted texts or
-- dollar-quoted bodies: the installer sends it through the named-parameter translation.

create schema if not exists korvel;

-- ---------------------------------------------------------------------------------------------
-- Addresses and equipment
-- ---------------------------------------------------------------------------------------------

create table korvel.gorod (
    id_gorod serial primary key,
    city     varchar(20),
    constraint gorod_city_key unique (city)
);

create table korvel.street (
    id_street serial primary key,
    id_gorod  integer references korvel.gorod (id_gorod),
    street    varchar(30),
    constraint street_gorod_street_key unique (id_gorod, street)
);

create table korvel.firma (
    id_firmi serial primary key,
    name     varchar(35),
    constraint firma_name_key unique (name)
);

create table korvel.oborudovanie (
    id_oborudovanie serial primary key,
    id_firmi        integer references korvel.firma (id_firmi),
    tip             varchar(40),
    constraint oborudovanie_firma_tip_key unique (id_firmi, tip)
);

create table korvel.podezd (
    id_podezd    serial primary key,
    id_street    integer references korvel.street (id_street),
    id_firmi     integer references korvel.firma (id_firmi),
    n_dom        integer,
    litera_doma  varchar(100),
    korpus       varchar(50),
    n_podezda    integer,
    koll_abon    integer,
    data_montaga date,
    data_nachisl date,
    parol        integer,
    data_nachis  date
);

-- One entrance per street, house, house letter, block and entrance number. An absent letter or
-- block is the same as an empty one (that is how the house is shown), and absent values are not
-- distinct, so two entrances that look alike on screen cannot both exist. Leading with id_street,
-- the index also serves the lookup of a street's entrances.
create unique index podezd_address_key on korvel.podezd
    (id_street, n_dom, coalesce(litera_doma, ''), coalesce(korpus, ''), n_podezda) nulls not distinct;
create index podezd_id_firmi_idx on korvel.podezd (id_firmi);

-- ---------------------------------------------------------------------------------------------
-- Tariffs, benefits, subscribers
-- ---------------------------------------------------------------------------------------------

create table korvel.tarifi (
    id_tarifa serial primary key,
    znachenie numeric(12,2),
    opisanie  varchar(40),
    constraint tarifi_znachenie_opisanie_key unique (znachenie, opisanie)
);

create table korvel.lgota (
    id_lgoti serial primary key,
    znachl   integer,
    opisanie varchar(40),
    constraint lgota_znachl_opisanie_key unique (znachl, opisanie)
);

-- Account numbers have six digits from the start, as the payment barcode expects.
create sequence korvel.abonenti_id_abonenta_seq as bigint start with 100000 minvalue 100000;

-- The next free account number. Account numbers may also be typed by hand, so a number of the
-- sequence that someone has already taken is skipped instead of colliding later.
create function korvel.next_id_abonenta() returns bigint
language plpgsql volatile as $$
declare
    candidate bigint;
begin
    loop
        candidate := nextval('korvel.abonenti_id_abonenta_seq');
        exit when not exists (select 1 from korvel.abonenti where id_abonenta = candidate);
    end loop;
    return candidate;
end
$$;

create table korvel.abonenti (
    id_abonenta      bigint primary key,
    id_podezd        integer references korvel.podezd (id_podezd),
    fio              varchar(50),
    n_kvartiri       integer,
    n_kvartiri_liter varchar(200),
    n_phone          varchar(100),
    seriya_pasporta  varchar(100),
    n_pasporta       varchar(100),
    kem_vidan        varchar(80),
    data_vidachi     date,
    id_tarifa        integer references korvel.tarifi (id_tarifa),
    id_lgoti         integer references korvel.lgota (id_lgoti),
    otkl             boolean default false,
    data_otkl        date,
    prichina         varchar(60),
    d_otkl           integer default 0,
    data_zakld       date,
    summa            numeric(12,2) default 0,
    summa2           numeric(12,2) default 0,
    dolg             numeric(12,2) default 0,
    e_mail           varchar(200),
    data_rassilki    date
);
alter table korvel.abonenti alter column id_abonenta set default korvel.next_id_abonenta();
alter sequence korvel.abonenti_id_abonenta_seq owned by korvel.abonenti.id_abonenta;

-- One subscriber per entrance, apartment and apartment letter; an absent letter is the same as
-- an empty one. Leading with id_podezd and n_kvartiri, the index also serves the main window's
-- list of an entrance's subscribers in apartment order.
create unique index abonenti_apartment_key on korvel.abonenti
    (id_podezd, n_kvartiri, coalesce(n_kvartiri_liter, '')) nulls not distinct;
create index abonenti_id_tarifa_idx on korvel.abonenti (id_tarifa);
create index abonenti_id_lgoti_idx on korvel.abonenti (id_lgoti);

-- ---------------------------------------------------------------------------------------------
-- Payments and imported bank files
-- ---------------------------------------------------------------------------------------------

create table korvel.oplata (
    oplata_id     serial,
    id_abonenta   bigint not null references korvel.abonenti (id_abonenta),
    data_platega  date not null,
    summa_platega numeric(1000,2) not null,
    prizn         character varying(100),
    constraint oplata_pkey primary key (oplata_id)
);
create index oplata_abonent_data_idx on korvel.oplata (id_abonenta, data_platega);
create index oplata_data_idx on korvel.oplata (data_platega);

create table korvel.reestr (
    id_reestr serial primary key,
    n_reestra varchar(500),
    constraint reestr_n_reestra_key unique (n_reestra)
);

create table korvel.spisarh (
    id  serial primary key,
    imy varchar(10)
);

-- ---------------------------------------------------------------------------------------------
-- Company, banner, operators
-- ---------------------------------------------------------------------------------------------

create table korvel.dann (
    id       serial primary key,
    nazvanie varchar(100),
    fio      varchar(100),
    adres    varchar(100),
    r_shet   varchar(100),
    k_shet   varchar(100),
    inn      varchar(100),
    kpp      varchar(100),
    bik      varchar(100),
    bank     varchar(100),
    tel      varchar(100),
    ogrn     varchar(100),
    okpo     varchar(100)
);

create table korvel.baner (
    id_ban     serial primary key,
    text_baner text
);

create table korvel.parol (
    id_parol serial primary key,
    parol    varchar(15),
    constraint parol_parol_key unique (parol)
);

-- ---------------------------------------------------------------------------------------------
-- Employees and service requests
-- ---------------------------------------------------------------------------------------------

create table korvel.sotrudnik (
    id_sotrudnika serial primary key,
    fio_sot       varchar(100),
    status        varchar(10),
    constraint sotrudnik_fio_sot_key unique (fio_sot)
);

-- serial names its sequence zayavka_id_zayavki_seq, the name the request window draws from.
create table korvel.zayavka (
    id_zayavki       serial primary key,
    id_podezd        integer references korvel.podezd (id_podezd),
    id_abonenta      bigint references korvel.abonenti (id_abonenta),
    text_zayavki     varchar(1000),
    data_vvoda       date,
    status           boolean default false,
    data_vipolneniya date,
    chto_sdelsno     varchar(1000),
    id_sotrudnika    bigint references korvel.sotrudnik (id_sotrudnika)
);
create index zayavka_id_podezd_idx on korvel.zayavka (id_podezd);
create index zayavka_id_abonenta_idx on korvel.zayavka (id_abonenta);
create index zayavka_id_sotrudnika_idx on korvel.zayavka (id_sotrudnika);

-- ---------------------------------------------------------------------------------------------
-- Scratch table of current disconnection periods
-- ---------------------------------------------------------------------------------------------

-- Filled and emptied by the workstations. The unique key makes a second fill while rows are
-- present fail as a whole. It carries no foreign key: it must never stop a subscriber's deletion.
create table korvel.otkl (
    id_abonenta bigint,
    dni_otkl    integer,
    constraint otkl_id_abonenta_key unique (id_abonenta)
);

-- ---------------------------------------------------------------------------------------------
-- Quantities the views compute
-- ---------------------------------------------------------------------------------------------

-- Months since the year 0 of a date's month, for counting calendar months between two dates.
create function korvel.month_index(p_date date) returns integer
language sql immutable parallel safe as $$
    select (extract(year from p_date) * 12 + extract(month from p_date))::integer
$$;

-- Whole calendar months from p_start to p_today: the largest k for which p_start plus k months
-- (clamped to the end of a shorter month, so 31 January plus one month is 28 February) is not
-- after p_today. 0 on the start day and whenever p_start lies ahead.
create function korvel.whole_months(p_start date, p_today date) returns integer
language sql immutable parallel safe as $$
    select case
        when p_today <= p_start then 0
        else korvel.month_index(p_today) - korvel.month_index(p_start)
             - case when (p_start + make_interval(months => korvel.month_index(p_today) - korvel.month_index(p_start)))::date
                         > p_today then 1 else 0 end
    end
$$;

-- Days of the current disconnection: the days since data_otkl while the apartment is
-- disconnected, else 0.
create function korvel.dni_otkl(p_otkl boolean, p_data_otkl date) returns integer
language sql stable parallel safe as $$
    select case when p_otkl and p_data_otkl is not null then greatest(current_date - p_data_otkl, 0) else 0 end
$$;

-- Monthly charges accrued since data_zakld as of today: the whole months elapsed less the
-- disconnected days (earlier ones and the current period) at 1/30 month per day, never below 0.
-- numeric, so that the debt stays exact to the kopeck whenever the months are whole (then it
-- is a plain integer value).
create function korvel.mesrab(p_data_zakld date, p_d_otkl integer, p_dni_otkl integer) returns numeric
language sql stable parallel safe as $$
    select greatest(korvel.whole_months(p_data_zakld, current_date)
                    - case when coalesce(p_d_otkl, 0) + coalesce(p_dni_otkl, 0) > 0
                           then (coalesce(p_d_otkl, 0) + coalesce(p_dni_otkl, 0)) / 30.0
                           else 0 end, 0)
$$;

-- ---------------------------------------------------------------------------------------------
-- Views
-- ---------------------------------------------------------------------------------------------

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
       x.dni_otkl,
       a.d_otkl,
       p.korpus,
       a.dolg,
       a.summa2,
       korvel.mesrab(a.data_zakld, a.d_otkl, x.dni_otkl) as mesrab,
       a.id_tarifa,
       s.id_gorod,
       a.n_kvartiri_liter,
       a.e_mail,
       (p.n_dom::text || coalesce(p.litera_doma, ''))::varchar(110) as n_dom_s_literoy,
       (a.n_kvartiri::text || coalesce(a.n_kvartiri_liter, ''))::varchar(210) as nlk,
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
left join korvel.lgota l on l.id_lgoti = a.id_lgoti
cross join lateral (select korvel.dni_otkl(a.otkl, a.data_otkl) as dni_otkl) x;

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
       (p.n_dom::text || coalesce(p.litera_doma, ''))::varchar(110) as n_dom_s_literoy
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
       (a.n_kvartiri::text || coalesce(a.n_kvartiri_liter, ''))::varchar(210) as nlk,
       a.id_podezd,
       p.n_podezda,
       p.n_dom,
       p.litera_doma,
       (p.n_dom::text || coalesce(p.litera_doma, ''))::varchar(110) as n_dom_s_literoy,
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
       (a.n_kvartiri::text || coalesce(a.n_kvartiri_liter, ''))::varchar(210) as nlk,
       z.id_podezd,
       p.n_podezda,
       p.n_dom,
       p.litera_doma,
       (p.n_dom::text || coalesce(p.litera_doma, ''))::varchar(110) as n_dom_s_literoy,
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
