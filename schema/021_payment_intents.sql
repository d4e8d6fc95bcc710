-- Every payment carries the key of its intent into the register: the scanned notice, the filled
-- form of the entry window, the line of korvelctl pay. The key is written in the payment's own
-- transaction, so a second write of the same intent finds it (on any workstation, after any
-- restart) and a lost answer to COMMIT is settled by looking the key up.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.
--
-- notice: the printed notice a scanned payment paid (its account, the amount its codes carry in
-- whole roubles and the month of payment), the same for its barcode and its QR code. The first
-- payment of a notice is recorded under the notice itself as its key, so two workstations that
-- scan the same notice at once cannot both record it; a payment the cashier confirmed as a new
-- one has a key of its own and names the notice here as well.
-- data_platega, prizn: the payment's date and place as recorded, kept with the key because the
-- payment row itself may be archived; what the cashier is shown when the notice comes again.
alter table korvel.payment_keys add column notice text;
alter table korvel.payment_keys add column data_platega date;
alter table korvel.payment_keys add column prizn character varying(100);

update korvel.payment_keys k set data_platega = o.data_platega, prizn = o.prizn
  from korvel.oplata o where o.oplata_id = k.oplata_id;

create index payment_keys_notice_idx on korvel.payment_keys (notice, made);
