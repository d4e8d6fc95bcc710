-- Rows that windows change after reading them (the company requisites, the banner) are written
-- only where they still hold what the window read; a statement that then wrote nothing ends in
-- korvel.row_written, which refuses it with a message the operator reads, under the SQLSTATE
-- KV001 by which the window knows to read the row again.
create function korvel.row_written(p_rows bigint) returns bigint
language plpgsql as $$
begin
    if p_rows = 0 then
        raise exception 'Данные изменены на другом рабочем месте. Запись перечитана, изменения не сохранены.'
            using errcode = 'KV001';
    end if;
    return p_rows;
end
$$;
