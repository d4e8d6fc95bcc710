-- The notice mailing's letters between the claim and the mail server's acceptance. A mailing
-- claims a subscriber here (not in the mailing date) right before it sends the letter, and stores
-- the mailing date, deleting the claim, in one statement once the server accepted it; a letter
-- that fails gives its claim back. A claim left behind is a letter whose mailing was broken off
-- (the program killed, the connection lost) before the server was heard: the next mailing sends it
-- again and says so, as a bill sent twice is better than one never sent.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

create table korvel.mailing_claims (
    id_abonenta bigint primary key references korvel.abonenti (id_abonenta) on delete cascade,
    claimed_on date not null,
    claimed_at timestamptz not null default clock_timestamp(),
    claimed_by text not null default session_user
);

-- Claimed and given back by whoever may store a subscriber's mailing date.
revoke all on korvel.mailing_claims from public;
do $$
declare
    r record;
begin
    for r in
        select distinct a.grantee
        from pg_namespace n, aclexplode(n.nspacl) a
        where n.nspname = 'korvel' and a.privilege_type = 'USAGE' and a.grantee <> n.nspowner and a.grantee <> 0
    loop
        execute format('revoke all on korvel.mailing_claims from %s', r.grantee::regrole);
        if has_table_privilege(r.grantee, 'korvel.abonenti', 'UPDATE') then
            execute format('grant select, insert, update, delete on korvel.mailing_claims to %s', r.grantee::regrole);
        else
            execute format('grant select on korvel.mailing_claims to %s', r.grantee::regrole);
        end if;
    end loop;
end
$$;
