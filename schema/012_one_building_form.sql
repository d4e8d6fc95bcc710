-- An entrance without a building is stored with the building "-", the form the entrance editor
-- writes and the lists, contracts and work orders show. Rows written by older programs and
-- registers made elsewhere keep NULL or an empty text instead; to the operator all three are the
-- same house, so they become one stored form here and one value in the address key.
--
-- Where a house already has the same entrance both ways (one NULL or empty, one "-"), the two
-- rows cannot be made one without choosing whose subscribers and dates stay: the step refuses and
-- lists them, and nothing is changed until they are merged by hand.
do $$
declare
    clashes text;
begin
    select string_agg(format('%s, ул. %s, д. %s%s, подъезд %s: подъезды %s', g.city, s.street, d.n_dom,
                             d.litera, d.n_podezda, d.ids), E'\n' order by g.city, s.street, d.n_dom, d.n_podezda)
      into clashes
      from (select p.id_street, p.n_dom, coalesce(p.litera_doma, '') as litera, p.n_podezda,
                   string_agg(p.id_podezd::text, ', ' order by p.id_podezd) as ids
              from korvel.podezd p
             where btrim(coalesce(p.korpus, '')) in ('', '-')
             group by p.id_street, p.n_dom, coalesce(p.litera_doma, ''), p.n_podezda
            having count(*) > 1) d
      left join korvel.street s on s.id_street = d.id_street
      left join korvel.gorod g on g.id_gorod = s.id_gorod;
    if clashes is not null then
        raise exception E'Подъезды без корпуса записаны дважды, с пустым корпусом и с корпусом "-". Объедините их и повторите обновление:\n%', clashes;
    end if;
end
$$;

update korvel.podezd set korpus = '-'
 where btrim(coalesce(korpus, '')) in ('', '-') and korpus is distinct from '-';

-- No building, however written, is one value of the key: a NULL, an empty or blank text and "-"
-- cannot stand for two entrances of one house.
drop index korvel.podezd_address_key;
create unique index podezd_address_key on korvel.podezd
    (id_street, n_dom, coalesce(litera_doma, ''),
     (case when btrim(coalesce(korpus, '')) in ('', '-') then '-' else korpus end), n_podezda)
    nulls not distinct;
