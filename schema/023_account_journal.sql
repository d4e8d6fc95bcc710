-- The account journal: one row for every event that changes what a subscriber owes or has paid,
-- written by the balance writer in the very statement that changes the register's balance columns,
-- so that the journal and the register cannot drift apart.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

-- ---------------------------------------------------------------------------------------------
-- No trigger rewrites a balance
-- ---------------------------------------------------------------------------------------------

-- The trigger set d_otkl to 0 whenever data_zakld moved and the statement left d_otkl as it was;
-- a card saved with a new charge start and unchanged disconnected days lost those days. Every
-- statement that moves data_zakld now gives d_otkl its value itself.
drop trigger abonenti_new_period on korvel.abonenti;
drop function korvel.abonenti_new_period();

-- ---------------------------------------------------------------------------------------------
-- The debt, defined once
-- ---------------------------------------------------------------------------------------------

-- The debt of a subscriber row, exact: the monthly charge times the months charged, less the
-- payments of the period, plus the debt brought forward. korvel.charge(), the period closing and
-- the closed period's history and journal rows all take it from here. Inlined where it is used.
create function korvel.debt_exact(p_m numeric, p_mesrab numeric, p_summa numeric, p_dolg numeric) returns numeric
language sql immutable parallel safe
as $$
    select ((p_m operator(pg_catalog.*) p_mesrab) operator(pg_catalog.-) p_summa) operator(pg_catalog.+) p_dolg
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
                       korvel.debt_exact(korvel.monthly_charge((s).znachenie, (s).znachl), (s).mesrab, (s).summa,
                                         (s).dolg) as dx) q) r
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
        korvel.debt_exact(r.m, korvel.mesrab((a).data_zakld, (a).d_otkl, (a).otkl, (a).data_otkl), (a).summa, (a).dolg),
        korvel.today(), p_paid_ahead) c
$$;

-- ---------------------------------------------------------------------------------------------
-- The journal
-- ---------------------------------------------------------------------------------------------

-- kind           what happened:
--                  opening        the balances a subscriber was registered with (or held when the
--                                 journal began);
--                  adoption       the balances a register taken over from another set-up held;
--                  payment        a payment recorded (amount: what it added to summa);
--                  write_off      a deleted payment written off (amount: negative);
--                  correction     an amount an operator typed over the stored one;
--                  charge_start   the charge start or the earlier disconnected days set;
--                  disconnection  the apartment disconnected (event_date: the day);
--                  reconnection   the apartment connected again (event_date: the day);
--                  period_closed  a charging period closed (history_id: its row in charge_history).
-- event_date     the day the event takes effect (a payment's date, a disconnection's day, the new
--                charge start), else the day it was recorded;
-- amount         what the event added to summa (payments and write-offs only);
-- before, after  the balance columns (summa, summa2, dolg, d_otkl, data_zakld) the event set, as
--                they were and as they became; a payment or write-off sets none (its amount adds).
create table korvel.account_journal (
    id bigserial primary key,
    id_abonenta bigint not null references korvel.abonenti (id_abonenta) on delete cascade,
    recorded_at timestamptz not null default clock_timestamp(),
    recorded_by text not null default session_user,
    -- Spelled out as alternatives: a list (IN, stored as = ANY) is a function call to the restore's
    -- screening of a backup.
    kind text not null check (kind = 'opening' or kind = 'adoption' or kind = 'payment' or kind = 'write_off'
                              or kind = 'correction' or kind = 'charge_start' or kind = 'disconnection'
                              or kind = 'reconnection' or kind = 'period_closed'),
    event_date date,
    amount numeric(14,2),
    before jsonb,
    after jsonb,
    history_id bigint references korvel.charge_history (id) on delete set null
);
create index account_journal_account_idx on korvel.account_journal (id_abonenta, id);

-- The balance columns of a subscriber row as the journal keeps them.
create function korvel.balance_columns(p_summa numeric, p_summa2 numeric, p_dolg numeric, p_d_otkl integer,
                                       p_data_zakld date) returns jsonb
language sql immutable parallel safe
set search_path = pg_catalog, pg_temp
as $$
    select jsonb_build_object('summa', p_summa, 'summa2', p_summa2, 'dolg', p_dolg, 'd_otkl', p_d_otkl,
                              'data_zakld', p_data_zakld)
$$;

-- Opening rows (kind 'opening' or 'adoption') for the subscribers that have no journal yet, or only
-- for p_account when it is given: their balance columns as they stand. Returns how many it wrote.
create function korvel.open_account_journal(p_kind text, p_account bigint default null) returns bigint
language sql
set search_path = pg_catalog, pg_temp
as $$
    with w as (
        insert into korvel.account_journal (id_abonenta, kind, event_date, after)
        select a.id_abonenta, p_kind, a.data_zakld,
               korvel.balance_columns(a.summa, a.summa2, a.dolg, a.d_otkl, a.data_zakld)
        from korvel.abonenti a
        where (p_account is null or a.id_abonenta = p_account)
          and p_kind in ('opening', 'adoption')
          and not exists (select 1 from korvel.account_journal j where j.id_abonenta = a.id_abonenta)
        order by a.id_abonenta
        returning 1)
    select count(*) from w
$$;

select korvel.open_account_journal('opening');

-- ---------------------------------------------------------------------------------------------
-- The overview's kept figures and a close
-- ---------------------------------------------------------------------------------------------

-- Forgets the figures korvel.take_overview_debts() kept, in the caller's transaction: a period
-- close runs it, so that the current periods' charges kept from before the close are never read
-- beside the charge history of the periods it closed. The next overview takes them anew. Waits
-- for a taking under way; runs as the schema's owner, as the taking does.
create function korvel.forget_overview_debts() returns void
language sql security definer
set search_path = pg_catalog, pg_temp
as $$
    select pg_advisory_xact_lock(hashtext('korvel.overview_debts'));
    delete from korvel.overview_debts;
    delete from korvel.overview_debts_taken;
$$;
revoke execute on function korvel.forget_overview_debts() from public;
do $$
declare
    r record;
begin
    for r in
        select distinct a.grantee
        from pg_namespace n, aclexplode(n.nspacl) a
        where n.nspname = 'korvel' and a.privilege_type = 'USAGE' and a.grantee <> n.nspowner and a.grantee <> 0
    loop
        execute format('grant execute on function korvel.forget_overview_debts() to %s', r.grantee::regrole);
    end loop;
end
$$;

-- ---------------------------------------------------------------------------------------------
-- What the journal adds up to
-- ---------------------------------------------------------------------------------------------

-- For every subscriber (or only p_account), each balance column whose stored value is not what
-- the journal adds up to: the value the last row that set it gave, plus, for summa, the amounts of
-- the payments and write-offs after that row. A subscriber without a journal is listed as such, and
-- so is one whose last closed period's debt in the charge history is not the debt its journal
-- carried out of that period.
create function korvel.account_journal_differences(p_account bigint default null)
returns table (id_abonenta bigint, item text, stored text, journal text)
language sql stable
set search_path = pg_catalog, pg_temp
as $$
    with a as (
        select a.* from korvel.abonenti a where p_account is null or a.id_abonenta = p_account
    ), f as (
        select a.id_abonenta, c.name, c.stored,
               (select j.id from korvel.account_journal j
                where j.id_abonenta = a.id_abonenta and j.after ? c.name order by j.id desc limit 1) as setter
        from a
        cross join lateral (values ('summa', a.summa::text), ('summa2', a.summa2::text), ('dolg', a.dolg::text),
                                   ('d_otkl', a.d_otkl::text), ('data_zakld', a.data_zakld::text)) c(name, stored)
        where exists (select 1 from korvel.account_journal j where j.id_abonenta = a.id_abonenta)
    ), e as (
        select f.id_abonenta, f.name, f.stored,
               case when f.setter is null then null
                    when f.name = 'summa'
                    then ((s.after ->> 'summa')::numeric
                          + coalesce((select sum(j.amount) from korvel.account_journal j
                                      where j.id_abonenta = f.id_abonenta and j.id > f.setter
                                        and j.kind in ('payment', 'write_off')), 0))::text
                    else s.after ->> f.name end as journal
        from f left join korvel.account_journal s on s.id = f.setter
    )
    select d.* from (
    select e.id_abonenta, e.name, e.stored, e.journal
    from e
    where case when e.name in ('summa', 'summa2', 'dolg')
               then e.stored::numeric is distinct from e.journal::numeric
               when e.name = 'd_otkl' then e.stored::integer is distinct from e.journal::integer
               else e.stored::date is distinct from e.journal::date end
    union all
    select a.id_abonenta, 'journal', null, null
    from a where not exists (select 1 from korvel.account_journal j where j.id_abonenta = a.id_abonenta)
    union all
    select h.id_abonenta, 'closed debt', h.debt_closed::text, j.after ->> 'dolg'
    from a
    join lateral (select h.* from korvel.charge_history h where h.id_abonenta = a.id_abonenta
                  order by h.id desc limit 1) h on true
    left join lateral (select j.* from korvel.account_journal j
                       where j.id_abonenta = a.id_abonenta and j.kind = 'period_closed'
                       order by j.id desc limit 1) j on true
    where j.id is not null and (j.history_id is distinct from h.id
                                or h.debt_closed is distinct from (j.after ->> 'dolg')::numeric)
    ) d(id_abonenta, item, stored, journal)
    order by d.id_abonenta, d.item collate "C"
$$;

-- ---------------------------------------------------------------------------------------------
-- Rights: read by every group of the register; rows added by whoever writes the balances (the
-- balance writer runs as the operator), never changed or removed by anyone but the owner.
-- ---------------------------------------------------------------------------------------------

revoke all on korvel.account_journal, korvel.account_journal_id_seq from public;
do $$
declare
    r record;
begin
    for r in
        select distinct a.grantee
        from pg_namespace n, aclexplode(n.nspacl) a
        where n.nspname = 'korvel' and a.privilege_type = 'USAGE' and a.grantee <> n.nspowner and a.grantee <> 0
    loop
        execute format('revoke all on korvel.account_journal from %s', r.grantee::regrole);
        execute format('grant select on korvel.account_journal to %s', r.grantee::regrole);
        if has_table_privilege(r.grantee, 'korvel.abonenti', 'UPDATE') then
            execute format('grant insert on korvel.account_journal to %s', r.grantee::regrole);
            execute format('grant usage on sequence korvel.account_journal_id_seq to %s', r.grantee::regrole);
        end if;
    end loop;
end
$$;
