-- One staircase has one address key however its house letter and building were typed: "5б" and
-- "5Б", a building "А" and "а", "2 " and "2", a tab or a no-break space and "-" are the same house
-- to the operator and to every printed address. The key compares the letter and the building
-- with blanks of every kind trimmed at both ends and in capitals, and "no building" (NULL, an
-- empty or blank text, "-") is one value of it.
--
-- "No building" also has one stored form, "-", whoever writes the row (the program, SQL, an
-- import, an adopted register): a rule of the table keeps it, and rows written otherwise since
-- the last upgrade are brought to it here.
--
-- Where two existing entrances would become one under the new key, the rows cannot be made one
-- without choosing whose subscribers and dates stay: the step refuses and lists them, and nothing
-- is changed until they are merged by hand.
--
-- Applied by the schema installer inside a transaction; the note at the head of 001_base.sql on
-- colons applies here too.

-- A house letter or building as the key compares it: blanks of every kind (spaces, tabs,
-- no-break and the other Unicode blanks, zero-width ones) trimmed at both ends, letters in
-- capitals. Cyrillic letters are put in capitals by name as well, so that the key does not depend
-- on the server's locale.
create function korvel.address_part(p text) returns text
language sql immutable parallel safe as $$
    select translate(
        upper(regexp_replace(coalesce(p, ''),
            '^[[:space:]\u0085\u00a0\u1680\u180e\u2000-\u200d\u2028\u2029\u202f\u205f\u2060\u3000\ufeff]+|[[:space:]\u0085\u00a0\u1680\u180e\u2000-\u200d\u2028\u2029\u202f\u205f\u2060\u3000\ufeff]+$',
            '', 'g')),
        'абвгдеёжзийклмнопрстуфхцчшщъыьэюя',
        'АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ')
$$;

-- The building as the key compares it: "-" where there is none.
create function korvel.building_key(p text) returns text
language sql immutable parallel safe as $$
    select case when korvel.address_part(p) in ('', '-') then '-' else korvel.address_part(p) end
$$;

do $$
declare
    clashes text;
begin
    select string_agg(format('%s, ул. %s, д. %s%s%s, подъезд %s: подъезды %s', g.city, s.street, d.n_dom,
                             d.litera, case when d.korpus = '-' then '' else ', корп. ' || d.korpus end,
                             d.n_podezda, d.ids),
                      E'\n' order by g.city, s.street, d.n_dom, d.litera, d.korpus, d.n_podezda)
      into clashes
      from (select p.id_street, p.n_dom, korvel.address_part(p.litera_doma) as litera,
                   korvel.building_key(p.korpus) as korpus, p.n_podezda,
                   string_agg(p.id_podezd::text, ', ' order by p.id_podezd) as ids
              from korvel.podezd p
             group by p.id_street, p.n_dom, korvel.address_part(p.litera_doma), korvel.building_key(p.korpus),
                      p.n_podezda
            having count(*) > 1) d
      left join korvel.street s on s.id_street = d.id_street
      left join korvel.gorod g on g.id_gorod = s.id_gorod;
    if clashes is not null then
        raise exception E'Один и тот же подъезд записан несколько раз: литера дома или корпус различаются только заглавными и строчными буквами или пробелами. Объедините их и повторите обновление:\n%', clashes;
    end if;
end
$$;

-- "No building" is stored as "-", whoever writes the row.
create function korvel.podezd_one_building_form() returns trigger
language plpgsql as $$
begin
    if korvel.building_key(new.korpus) = '-' then
        new.korpus := '-';
    end if;
    return new;
end
$$;

create trigger podezd_one_building_form before insert or update of korpus on korvel.podezd
    for each row execute function korvel.podezd_one_building_form();

update korvel.podezd set korpus = '-'
 where korvel.building_key(korpus) = '-' and korpus is distinct from '-';

drop index korvel.podezd_address_key;
create unique index podezd_address_key on korvel.podezd
    (id_street, n_dom, korvel.address_part(litera_doma), korvel.building_key(korpus), n_podezda)
    nulls not distinct;
