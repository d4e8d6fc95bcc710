-- Bank-file imports now stage their payments in a temporary table of their own transaction.
-- Earlier versions created korvel.oplatar<N> with a summary view korvel.d_oplatar<N> for each
-- opening of the import window; an import that was killed, or a workstation that never closed,
-- left them behind. They hold no payments of the register (a finished import emptied its table,
-- an unfinished one committed nothing), so they are dropped here.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

do $$
declare
    r record;
begin
    for r in
        select c.relname, c.relkind
        from pg_class c join pg_namespace n on n.oid = c.relnamespace
        where n.nspname = 'korvel' and c.relkind in ('v', 'r')
          and c.relname ~ '^(d_)?oplatar[0-9]+$'
        order by c.relkind = 'r', c.relname
    loop
        if r.relkind = 'v' then
            execute format('drop view if exists korvel.%I cascade', r.relname);
        else
            execute format('drop table if exists korvel.%I cascade', r.relname);
        end if;
    end loop;
end
$$;
