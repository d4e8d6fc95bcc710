-- No function of the schema takes its operators, functions or tables from the caller's search
-- path: an operator that someone defined in a schema the caller's path reaches (a `public` that
-- everyone may write to, a schema named like the administrator) is never called by them.
--
-- - Functions that are not inlined into the statement that calls them (PL/pgSQL, the triggers)
--   run with the path fixed to pg_catalog (pg_temp last, so that no temporary table shadows the
--   register's).
-- - The SQL functions of the charge are inlined into the statements of the lists and the
--   overview; a fixed path would stop that. They name every operator and function with its
--   schema instead (OPERATOR(pg_catalog.x), which binds like any other operator: every operand is
--   in brackets), so that they mean the same whatever path the caller has.
-- - The functions that run as the schema's owner fixed their path already.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

alter function korvel.abonenti_new_period() set search_path = pg_catalog, pg_temp;
alter function korvel.next_id_abonenta() set search_path = pg_catalog, pg_temp;
alter function korvel.parol_before_insert() set search_path = pg_catalog, pg_temp;
alter function korvel.parol_before_update() set search_path = pg_catalog, pg_temp;
alter function korvel.rank_entrances() set search_path = pg_catalog, pg_temp;
alter function korvel.row_written(bigint) set search_path = pg_catalog, pg_temp;

create or replace function korvel.today() returns date
language sql stable parallel restricted
as $$
    select coalesce(nullif(pg_catalog.current_setting('korvel.today', true), '')::date, current_date)
$$;

create or replace function korvel.month_index(p_date date) returns integer
language sql immutable parallel safe
as $$
    select ((extract(year from p_date) operator(pg_catalog.*) 12)
            operator(pg_catalog.+) extract(month from p_date))::integer
$$;

create or replace function korvel.whole_months(p_start date, p_today date) returns integer
language sql immutable parallel safe
as $$
    select case
        when p_today operator(pg_catalog.<=) p_start then 0
        else (korvel.month_index(p_today) operator(pg_catalog.-) korvel.month_index(p_start))
             operator(pg_catalog.-)
             case when (p_start operator(pg_catalog.+) pg_catalog.make_interval(
                            months => korvel.month_index(p_today) operator(pg_catalog.-) korvel.month_index(p_start)))::date
                       operator(pg_catalog.>) p_today then 1 else 0 end
    end
$$;

create or replace function korvel.monthly_charge(p_znachenie numeric, p_znachl integer) returns numeric
language sql immutable parallel safe
as $$
    select ((100 operator(pg_catalog.*) p_znachenie) operator(pg_catalog.-) (p_znachl operator(pg_catalog.*) p_znachenie))
           operator(pg_catalog./) 100
$$;

create or replace function korvel.dni_otkl(p_otkl boolean, p_data_otkl date) returns integer
language sql stable parallel restricted
as $$
    select case when p_otkl and p_data_otkl is not null
                then greatest(korvel.today() operator(pg_catalog.-) p_data_otkl, 0) else 0 end
$$;

create or replace function korvel.period_otkl_days(p_data_zakld date, p_d_otkl integer, p_otkl boolean,
                                                   p_data_otkl date) returns integer
language sql stable parallel restricted
as $$
    select coalesce(p_d_otkl, 0)
           operator(pg_catalog.+)
           case when p_otkl and p_data_otkl is not null
                then greatest(korvel.today() operator(pg_catalog.-) greatest(p_data_otkl, coalesce(p_data_zakld, p_data_otkl)), 0)
                else 0 end
$$;

create or replace function korvel.mesrab(p_data_zakld date, p_d_otkl integer, p_otkl boolean, p_data_otkl date)
returns numeric
language sql stable parallel restricted
as $$
    select greatest(korvel.whole_months(p_data_zakld, korvel.today())
                    operator(pg_catalog.-)
                    case when korvel.period_otkl_days(p_data_zakld, p_d_otkl, p_otkl, p_data_otkl) operator(pg_catalog.>) 0
                         then korvel.period_otkl_days(p_data_zakld, p_d_otkl, p_otkl, p_data_otkl) operator(pg_catalog./) 30.0
                         else 0 end, 0)
$$;

create or replace function korvel.n_dom_s_literoy(p_n_dom integer, p_litera_doma character varying)
returns character varying
language sql immutable parallel safe
as $$
    select p_n_dom::text operator(pg_catalog.||) coalesce(p_litera_doma, '')
$$;

create or replace function korvel.nlk(p_n_kvartiri integer, p_n_kvartiri_liter character varying)
returns character varying
language sql immutable parallel safe
as $$
    select p_n_kvartiri::text operator(pg_catalog.||) coalesce(p_n_kvartiri_liter, '')
$$;

create or replace function korvel.charge(s korvel.d_abonenta, p_months integer, p_in_arrears boolean)
returns table (monthly_charge numeric, debt_exact numeric, debt numeric, period_charge numeric, prior_debt numeric,
               amount_due numeric, barcode_amount numeric, paid numeric)
language sql stable parallel safe
as $$
    select r.m,
           r.dx,
           r.debt,
           r.period,
           case when p_in_arrears then r.debt operator(pg_catalog.-) r.period else r.debt end,
           case when p_in_arrears then r.debt else r.debt operator(pg_catalog.+) r.period end,
           (case when p_in_arrears then r.debt else r.debt operator(pg_catalog.+) r.period end)
               operator(pg_catalog.+) 1000000000,
           (s).summa operator(pg_catalog.+) (s).summa2
    from (select q.m, q.dx, pg_catalog.round(q.dx, 2) as debt,
                 pg_catalog.round(q.m operator(pg_catalog.*) p_months, 2) as period
          from (select korvel.monthly_charge((s).znachenie, (s).znachl) as m,
                       (((korvel.monthly_charge((s).znachenie, (s).znachl) operator(pg_catalog.*) (s).mesrab)
                         operator(pg_catalog.-) (s).summa) operator(pg_catalog.+) (s).dolg) as dx) q) r
$$;

create or replace function korvel.period_closing(p_data_zakld date, p_m numeric, p_x numeric, p_today date,
                                                 p_paid_ahead boolean)
returns table (changed boolean, dolg numeric, data_zakld date)
language sql immutable parallel safe
as $$
    select coalesce(p_x is not null and (v.ahead or p_data_zakld operator(pg_catalog.<=) p_today), false),
           case when v.ahead
                then pg_catalog.round(p_x operator(pg_catalog.+) (p_m operator(pg_catalog.*) v.k), 2)
                else pg_catalog.round(p_x, 2) end,
           case when v.ahead
                then (greatest(p_data_zakld, p_today) operator(pg_catalog.+) pg_catalog.make_interval(months => v.k))::date
                else p_today end
    from (select coalesce(p_paid_ahead and p_x operator(pg_catalog.<) 0, false) as ahead,
                 case when p_m operator(pg_catalog.>) 0 and p_x operator(pg_catalog.<) 0
                      then pg_catalog.trunc((operator(pg_catalog.-) p_x) operator(pg_catalog./) p_m)::integer
                      else 0 end as k) v
$$;

create or replace function korvel.closed_period(a korvel.abonenti, p_paid_ahead boolean, out changed boolean,
                                                out dolg numeric, out data_zakld date)
returns record
language sql stable
as $$
    select c.changed, c.dolg, c.data_zakld
    from (select korvel.monthly_charge(t.znachenie, l.znachl) as m
          from (select 1) one
          left join korvel.tarifi t on t.id_tarifa operator(pg_catalog.=) (a).id_tarifa
          left join korvel.lgota l on l.id_lgoti operator(pg_catalog.=) (a).id_lgoti) r
    cross join lateral korvel.period_closing(
        (a).data_zakld, r.m,
        (((r.m operator(pg_catalog.*) korvel.mesrab((a).data_zakld, (a).d_otkl, (a).otkl, (a).data_otkl))
          operator(pg_catalog.-) (a).summa) operator(pg_catalog.+) (a).dolg),
        korvel.today(), p_paid_ahead) c
$$;

create or replace function korvel.period_months(p_start date, p_end date, p_monthly numeric, p_earlier_days integer,
                                                p_off_from date)
returns table (k integer, month_start date, span_end date, accrued boolean, cumulative numeric, off_days integer,
               off_before numeric, off_cumulative numeric)
language sql stable parallel safe
as $$
    select x.k, x.month_start, x.span_end, x.k operator(pg_catalog.<=) x.n,
           case when x.k operator(pg_catalog.<=) x.n then pg_catalog.round(p_monthly operator(pg_catalog.*) x.k, 2) end,
           x.off_days,
           pg_catalog.round((p_monthly operator(pg_catalog.*) coalesce(p_earlier_days, 0)) operator(pg_catalog./) 30.0, 2),
           pg_catalog.round((p_monthly operator(pg_catalog.*)
                             (coalesce(p_earlier_days, 0) operator(pg_catalog.+) pg_catalog.sum(x.off_days) over (order by x.k)))
                            operator(pg_catalog./) 30.0, 2)
    from (select s.k, s.n, s.month_start, s.span_end,
                 case when p_off_from is null then 0
                      else greatest(0, s.span_end operator(pg_catalog.-) greatest(s.month_start, p_off_from)) end as off_days
          from (select g.k, w.n,
                       (p_start operator(pg_catalog.+) pg_catalog.make_interval(months => g.k operator(pg_catalog.-) 1))::date
                           as month_start,
                       least((p_start operator(pg_catalog.+) pg_catalog.make_interval(months => g.k))::date, p_end) as span_end
                from (select korvel.whole_months(p_start, p_end) as n) w
                cross join pg_catalog.generate_series(1, w.n operator(pg_catalog.+) 1) g(k)) s) x
    where p_monthly is not null and x.month_start operator(pg_catalog.<) p_end
    order by x.k
$$;

-- ---------------------------------------------------------------------------------------------
-- The month's archive: read by whoever reads the payment register, written only by whoever writes
-- the archives' totals (the office's administrators)
-- ---------------------------------------------------------------------------------------------

create or replace function korvel.create_payment_archive(p_name text) returns void
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $$
declare
    g record;
begin
    if p_name is null or p_name !~ '^([1-9]|1[0-2])_[0-9]{4}$' then
        raise exception 'not the name of a payment archive: %', p_name using errcode = '22023';
    end if;
    execute format(
        'create table korvel.%I (oplata_id serial not null, id_abonenta bigint not null, '
        'data_platega date not null, summa_platega numeric(1000,2) not null, '
        'prizn character varying(100), recorded_at timestamptz, constraint %I primary key (oplata_id))',
        'oplata' || p_name, 'oplata_pkey' || p_name);
    execute format('create index %I on korvel.%I (id_abonenta)',
                   'oplata' || p_name || '_abonent_idx', 'oplata' || p_name);
    perform korvel.archive_rights(p_name);
    perform korvel.create_payment_archive_view(p_name);
end
$$;

-- The rights on the archive korvel.oplata<p_name> made anew: SELECT for whoever reads the payment
-- register, INSERT, UPDATE and DELETE (and the sequence) only for whoever holds that right on the
-- archives' totals.
create function korvel.archive_rights(p_name text) returns void
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $$
declare
    g record;
    t text := 'oplata' || p_name;
begin
    if p_name is null or p_name !~ '^([1-9]|1[0-2])_[0-9]{4}$' then
        raise exception 'not the name of a payment archive: %', p_name using errcode = '22023';
    end if;
    for g in
        select distinct a.grantee
        from pg_class c, aclexplode(c.relacl) a
        where c.oid = format('korvel.%I', t)::regclass and a.grantee <> c.relowner
    loop
        if g.grantee = 0 then
            execute format('revoke all on korvel.%I from public', t);
            execute format('revoke all on sequence korvel.%I from public', t || '_oplata_id_seq');
        else
            execute format('revoke all on korvel.%I from %s', t, g.grantee::regrole);
            execute format('revoke all on sequence korvel.%I from %s', t || '_oplata_id_seq', g.grantee::regrole);
        end if;
    end loop;
    for g in
        select a.grantee, a.privilege_type
        from pg_class c, aclexplode(c.relacl) a
        where c.oid = 'korvel.oplata'::regclass and a.grantee <> c.relowner and a.grantee <> 0
          and a.privilege_type = 'SELECT'
        union
        select a.grantee, a.privilege_type
        from pg_class c, aclexplode(c.relacl) a
        where c.oid = 'korvel.archived_payment_totals'::regclass and a.grantee <> c.relowner and a.grantee <> 0
          and a.privilege_type in ('INSERT', 'UPDATE', 'DELETE')
    loop
        execute format('grant %s on korvel.%I to %s', g.privilege_type, t, g.grantee::regrole);
        if g.privilege_type = 'INSERT' then
            execute format('grant usage, select on sequence korvel.%I to %s', t || '_oplata_id_seq',
                           g.grantee::regrole);
        end if;
    end loop;
end
$$;

revoke execute on function korvel.archive_rights(text) from public;

-- ---------------------------------------------------------------------------------------------
-- The journal of the office's money settings: the requisites printed on every notice, the
-- tariffs, the password list and the payment archives. Written only by the triggers below (which
-- run as the schema's owner); who changed a setting is the role that logged in.
-- ---------------------------------------------------------------------------------------------

create table korvel.settings_journal (
    id bigserial primary key,
    changed_at timestamptz not null default clock_timestamp(),
    changed_by text not null default session_user,
    subject text not null,
    item text not null,
    old_value text,
    new_value text
);

create index settings_journal_changed_at on korvel.settings_journal (changed_at);

-- Whatever default privileges gave on the new table: everyone but its owner only reads it.
do $$
declare
    r record;
begin
    for r in
        select distinct c.relname, a.grantee
        from pg_class c, aclexplode(c.relacl) a
        where c.oid in ('korvel.settings_journal'::regclass, 'korvel.settings_journal_id_seq'::regclass)
          and a.grantee <> c.relowner
    loop
        execute format('revoke all on korvel.%I from %s', r.relname,
                       case when r.grantee = 0 then 'public' else r.grantee::regrole::text end);
        if r.relname = 'settings_journal' then
            execute format('grant select on korvel.settings_journal to %s',
                           case when r.grantee = 0 then 'public' else r.grantee::regrole::text end);
        end if;
    end loop;
end
$$;

-- One row per column whose value changed (for a new row every value set, for a removed one every
-- value it had), named by the row's key: the requisites (korvel.dann), the tariffs, the password
-- list (whose passwords are never written down) and the archives (their list and their totals).
create function korvel.journal_settings() returns trigger
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $$
declare
    o jsonb := case when tg_op in ('UPDATE', 'DELETE') then to_jsonb(old) end;
    n jsonb := case when tg_op in ('UPDATE', 'INSERT') then to_jsonb(new) end;
    v_subject text;
    v_key text;
    v_hidden text;
    label text;
    k text;
    was text;
    now_is text;
begin
    case tg_table_name
        when 'dann' then v_subject := 'Реквизиты'; v_key := 'id';
        when 'tarifi' then v_subject := 'Тариф'; v_key := 'id_tarifa';
        when 'parol' then v_subject := 'Пароли'; v_key := 'id_parol'; v_hidden := 'parol';
        when 'spisarh' then v_subject := 'Архив'; v_key := 'imy';
        else v_subject := 'Архив'; v_key := 'archive';
    end case;
    label := coalesce(n ->> v_key, o ->> v_key, '');
    for k in select jsonb_object_keys(coalesce(n, o)) order by 1 loop
        continue when k = v_key;
        was := o ->> k;
        now_is := n ->> k;
        continue when was is not distinct from now_is;
        if k = v_hidden then
            was := case when was is not null then '***' end;
            now_is := case when now_is is not null then '***' end;
        end if;
        insert into korvel.settings_journal (subject, item, old_value, new_value)
        values (v_subject, label || ': ' || k, was, now_is);
    end loop;
    return null;
end
$$;

create trigger settings_journal after insert or update or delete on korvel.dann
    for each row execute function korvel.journal_settings();
create trigger settings_journal after insert or update or delete on korvel.tarifi
    for each row execute function korvel.journal_settings();
create trigger settings_journal after insert or update or delete on korvel.parol
    for each row execute function korvel.journal_settings();
create trigger settings_journal after insert or update or delete on korvel.spisarh
    for each row execute function korvel.journal_settings();
create trigger settings_journal after insert or update or delete on korvel.archived_payment_totals
    for each row execute function korvel.journal_settings();

revoke execute on function korvel.journal_settings() from public;

-- The archives there are now get their rights.
do $$
declare
    r record;
begin
    for r in
        select substring(c.relname from '^oplata(.*)$') as archive
        from pg_class c join pg_namespace n on n.oid = c.relnamespace
        where n.nspname = 'korvel' and c.relkind = 'r' and c.relname ~ '^oplata([1-9]|1[0-2])_[0-9]{4}$'
    loop
        perform korvel.archive_rights(r.archive);
    end loop;
end
$$;

-- ---------------------------------------------------------------------------------------------
-- Checking a typed password
-- ---------------------------------------------------------------------------------------------

-- Failed checks by the role that logged in: after three in a row every further failure shuts the
-- role out for twice as long as the one before (2 s, 4 s, ... at most 10 minutes); a check while
-- it is shut out fails without comparing, a right password resets the count. Read and written
-- only by korvel.parol_matches.
create table korvel.login_failures (
    role_name text primary key,
    failures integer not null default 0,
    failed_at timestamptz,
    blocked_until timestamptz
);

do $$
declare
    r record;
begin
    for r in
        select distinct a.grantee
        from pg_class c, aclexplode(c.relacl) a
        where c.oid = 'korvel.login_failures'::regclass and a.grantee <> c.relowner
    loop
        execute format('revoke all on korvel.login_failures from %s',
                       case when r.grantee = 0 then 'public' else r.grantee::regrole::text end);
    end loop;
end
$$;

-- Whether the typed password is one of the list. Every entry is compared whatever the result, so
-- that the time taken does not tell which entry matched or how far the list was read. A hash of
-- fewer rounds than new ones get is made anew from the password just typed, under the same entry
-- number and date.
create or replace function korvel.parol_matches(p_typed text) returns boolean
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $$
declare
    r record;
    matched record;
    found_one boolean := false;
    f korvel.login_failures%rowtype;
    t timestamptz := clock_timestamp();
begin
    select * into f from korvel.login_failures where role_name = session_user for update;
    if f.blocked_until is not null and f.blocked_until > t then
        return false;
    end if;
    if p_typed is not null and p_typed <> '' then
        for r in select p.id_parol, p.parol, p.data_vvoda from korvel.parol p where p.parol is not null
                 order by p.id_parol loop
            if r.parol = korvel.parol_hash(p_typed, r.parol) and not found_one then
                found_one := true;
                matched := r;
            end if;
        end loop;
    end if;
    if found_one then
        delete from korvel.login_failures where role_name = session_user;
        if substring(matched.parol from '^\$2.\$([0-9]+)\$')::integer < 10 then
            delete from korvel.parol where id_parol = matched.id_parol;
            insert into korvel.parol (id_parol, parol, data_vvoda)
            values (matched.id_parol, p_typed, matched.data_vvoda);
        end if;
        return true;
    end if;
    insert into korvel.login_failures as l (role_name, failures, failed_at) values (session_user, 1, t)
    on conflict (role_name) do update set failures = l.failures + 1, failed_at = t,
        blocked_until = case when l.failures + 1 > 3
                             then t + make_interval(secs => least(2 ^ (l.failures + 1 - 3), 600))
                        end;
    return false;
end
$$;

-- ---------------------------------------------------------------------------------------------
-- The overview's kept figures are today's
-- ---------------------------------------------------------------------------------------------

-- Whoever takes them, they are counted to the server's date: only the schema's owner or a
-- superuser (the tests, which pin a day) may have korvel.today name another day for them.
create or replace function korvel.take_overview_debts() returns timestamptz
language sql security definer
set search_path = pg_catalog, pg_temp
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
