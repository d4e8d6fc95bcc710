-- Every payment imported from a bank file carries the key of its line: the file's record in
-- korvel.reestr and the line of the file it came from, "bank-file:<id_reestr>:<line>", written in
-- the import's transaction with the payments and the file's record. A lost answer to the import's
-- COMMIT is settled by the keys of the record it wrote; a file whose name was deleted from the list
-- of accepted files and is imported again gets a new record and so keys of its own.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.
--
-- id_reestr, line: the file's record and the line (or table record) of a bank file's payment;
-- empty for payments of any other way. No reference to korvel.reestr: the keys stay when the
-- file's name is deleted from the list.
alter table korvel.payment_keys add column id_reestr integer;
alter table korvel.payment_keys add column line integer;

create index payment_keys_file_idx on korvel.payment_keys (id_reestr, line);
