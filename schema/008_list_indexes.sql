-- Indexes for the lists that show their first screen first and for the lookups by name.
--
-- The subscriber card and the payment journal find a subscriber by the exact name; without an
-- index each such lookup reads the whole register.
create index if not exists abonenti_fio_idx on korvel.abonenti (fio);
