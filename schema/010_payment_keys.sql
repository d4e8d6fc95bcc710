-- Keys that make a payment from a script be recorded once however often the script is run
-- (korvelctl pay --once KEY): the key is written in the payment's own transaction, so a retry
-- after a lost answer finds it when the payment was committed and records it when it was not.
-- The payment row itself may be archived later; the key keeps the account and amount it was for.
create table korvel.payment_keys (
    key text primary key,
    oplata_id integer not null,
    id_abonenta bigint not null,
    summa_platega numeric(1000,2) not null,
    made timestamp with time zone not null default now(),
    constraint payment_keys_key_not_empty check (key <> '')
);
