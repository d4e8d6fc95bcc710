// The six directories: cities, streets, tariffs, benefits, equipment makers and equipment types.
#include "directories/core/directory_description.h"
#include "directories/core/directory_statements.h"

namespace directories::catalog {

namespace {

// All three widget names share the number. entry("city", 1, …) gives Label1, Edit1 and DBEditEh1,
// and the lookups of the window's controls go by these names.
EntryField entry(const QString& field, int number, const QString& label, EntryKind kind, int maxLength) {
    EntryField f;
    f.field = field;
    f.labelName = QStringLiteral("Label%1").arg(number);
    f.label = label;
    f.entryName = QStringLiteral("Edit%1").arg(number);
    f.boundName = QStringLiteral("DBEditEh%1").arg(number);
    f.kind = kind;
    f.maxLength = maxLength;
    return f;
}

} // namespace

DirectoryDescription cities() {
    DirectoryDescription s;
    s.className = QStringLiteral("TForm16");
    s.caption = QStringLiteral("Список городов");
    s.select = sql::kCities;
    s.insert = sql::kCityInsert;
    s.modify = sql::kCityModify;
    s.remove = sql::kCityDelete;
    s.keyField = QStringLiteral("id_gorod");
    s.gridName = QStringLiteral("DBGridEh1");
    s.columns = {{QStringLiteral("city"), QStringLiteral("Название города")}};
    // The entry is limited to 20 characters, the city column's length.
    s.fields = {
        entry(QStringLiteral("city"), 1, QStringLiteral("Введите название города"), EntryKind::Text, 20)};
    s.emptyMessage = QStringLiteral("Введите или измените название города");
    s.duplicateMessage = QStringLiteral("Такой город уже зарегистрирован");
    s.deleteMessage =
        QStringLiteral(" В этом городе есть зарегистрированные улицы! \n Для удаления выбраного города "
                       "необходимо удалить \n информацию из таблицы улицы! ");
    // Cities is the only directory here whose change button itself puts the row into edit state.
    // The others leave changeEntersEdit false.
    s.changeEntersEdit = true;
    return s;
}

DirectoryDescription streets() {
    DirectoryDescription s;
    s.className = QStringLiteral("TForm6");
    s.caption = QStringLiteral("Улицы");
    // Cities form the master list. The streets grid follows the current city through id_gorod,
    // which kStreetsOfCity binds as :id_gorod.
    s.master = {sql::kCities,
                QStringLiteral("id_gorod"),
                QStringLiteral("DBGridEh1"),
                {QStringLiteral("city"), QStringLiteral("Название городов")}};
    s.linkField = QStringLiteral("id_gorod");
    s.select = sql::kStreetsOfCity;
    s.insert = sql::kStreetInsert;
    s.modify = sql::kStreetModify;
    s.remove = sql::kStreetDelete;
    s.keyField = QStringLiteral("id_street");
    // DBGridEh1 is taken by the master's grid, so the directory's own list is DBGridEh2.
    s.gridName = QStringLiteral("DBGridEh2");
    s.columns = {{QStringLiteral("street"), QStringLiteral("Название улиц")}};
    s.fields = {
        entry(QStringLiteral("street"), 1, QStringLiteral("Введите название улицы"), EntryKind::Text, 30)};
    s.addHint = QStringLiteral("Добавить улицу");
    s.deleteHint = QStringLiteral("Удалить выбранную улицу");
    s.emptyMessage = QStringLiteral("Введите или измените название улицы.");
    s.duplicateMessage = QStringLiteral("Такая улица в этом городе уже зарегистрирована.");
    s.deleteMessage =
        QStringLiteral("  На этой улице есть зарегистрированные подъезды! \n Для удаления выбраной "
                       "улици необходимо удалить \n информацию из таблицы подъезды! ");
    return s;
}

// Tariffs have no master list and two entry fields: the amount and the description.
DirectoryDescription tariffs() {
    DirectoryDescription s;
    s.className = QStringLiteral("TForm3");
    s.caption = QStringLiteral("Тарифы");
    s.select = sql::kTariffs;
    s.insert = sql::kTariffInsert;
    s.modify = sql::kTariffModify;
    s.remove = sql::kTariffDelete;
    s.keyField = QStringLiteral("id_tarifa");
    s.gridName = QStringLiteral("DBGridEh1");
    s.columns = {{QStringLiteral("znachenie"), QStringLiteral("Значение")},
                 {QStringLiteral("opisanie"), QStringLiteral("Описание тарифа")}};
    // The maxLength is 0 because the amount is a number. EntryKind::Money lets digits and commas
    // through and refuses an amount that is not exact to the kopeck.
    EntryField value = entry(QStringLiteral("znachenie"), 1,
                             QStringLiteral("Введите значение тарифа в рублях"), EntryKind::Money, 0);
    // Only this bound edit drops forced capitals. All the other fields keep the default true.
    value.boundUpperCase = false;
    s.fields = {value, entry(QStringLiteral("opisanie"), 2, QStringLiteral("Введите описание тарифа"),
                             EntryKind::Text, 40)};
    s.addHint = QStringLiteral("Нажмите чтобы добавить запись");
    s.deleteHint = QStringLiteral("Удалить выбранную запись");
    s.emptyMessage = QStringLiteral("Введите или измените значение тарифа в рублях!");
    s.duplicateMessage = QStringLiteral("Такой тариф уже зарегестрирован");
    s.deleteMessage =
        QStringLiteral("Этот тариф используется! \n Для удаления выбраного тарифа необходимо удалить "
                       "\n информацию из таблицы абоненты! ");
    // Tariffs are the only directory with a warning shown before a change starts.
    s.changeWarning = QStringLiteral("                                  Внимание!!! \n                  "
                                     "Изменение значения тарифа \n           "
                                     "приведет к изменению суммы долга! \n Для изменения абонплаты "
                                     "воспользуйтесь опцией \n\"Изменить тариф\" "
                                     "пункт \"Правка\" Главного меню");
    // kTariffModify returns the accounts of the tariff's subscribers. They are announced once the
    // change is stored.
    s.changeTouchesSubscribers = true;
    return s;
}

DirectoryDescription benefits() {
    DirectoryDescription s;
    s.className = QStringLiteral("TForm4");
    s.caption = QStringLiteral("Льготы");
    s.select = sql::kBenefits;
    s.insert = sql::kBenefitInsert;
    s.modify = sql::kBenefitModify;
    s.remove = sql::kBenefitDelete;
    s.keyField = QStringLiteral("id_lgoti");
    s.gridName = QStringLiteral("DBGridEh1");
    s.columns = {{QStringLiteral("znachl"), QStringLiteral("Понижающий коэф.")},
                 {QStringLiteral("opisanie"), QStringLiteral("Описание понижающего коэффициента")}};
    // The coefficient is a whole percentage, so only digits are accepted.
    EntryField percent =
        entry(QStringLiteral("znachl"), 1, QStringLiteral("Введите понижающий коэффициент в %"),
              EntryKind::WholeNumber, 0);
    // More than 100 % would make the monthly charge negative.
    percent.minimum = 0;
    // Both ends are allowed. With minimum 0 and maximum 100, 100 passes, while 101 is refused with
    // rangeMessage when adding and when storing a change.
    percent.maximum = 100;
    percent.rangeMessage = QStringLiteral("Льгота задаётся в процентах, от 0 до 100");
    s.fields = {percent, entry(QStringLiteral("opisanie"), 2, QStringLiteral("Введите описание льготы"),
                               EntryKind::Text, 40)};
    s.addHint = QStringLiteral("Добавить льготу в базу");
    s.deleteHint = QStringLiteral("Удалить выбранную запись");
    s.emptyMessage = QStringLiteral("Введите или измените значение льготы в %!");
    s.duplicateMessage = QStringLiteral("Такая льгота уже зарегестрирована!");
    s.deleteMessage =
        QStringLiteral("Этот льгота используется! \n Для удаления выбраной льготы необходимо удалить "
                       "\n информацию из таблицы абоненты! ");
    // Benefits announce their subscribers like tariffs do, but show no warning before a change.
    s.changeTouchesSubscribers = true;
    return s;
}

// Makers are the master list of the equipment types window, and their delete message names two
// dependent tables.
DirectoryDescription firms() {
    DirectoryDescription s;
    s.className = QStringLiteral("TForm10");
    s.caption = QStringLiteral("Производитель оборудования");
    s.select = sql::kFirms;
    s.insert = sql::kFirmInsert;
    s.modify = sql::kFirmModify;
    s.remove = sql::kFirmDelete;
    s.keyField = QStringLiteral("id_firmi");
    s.gridName = QStringLiteral("DBGridEh1");
    s.columns = {{QStringLiteral("name"), QStringLiteral("Фирма производитель оборудования")}};
    s.fields = {
        entry(QStringLiteral("name"), 1, QStringLiteral("Введите название фирмы"), EntryKind::Text, 35)};
    s.addHint = QStringLiteral("Добавить запись");
    s.deleteHint = QStringLiteral("Удалить запись");
    s.emptyMessage = QStringLiteral("Введите название фирмы производителя оборудования");
    s.duplicateMessage = QStringLiteral("Такой производитель оборудования уже зарегестрирован");
    s.deleteMessage =
        QStringLiteral(" Оборудование этого производителя используется! \n Для удаления выбраного "
                       "производителя необходимо удалить \n информацию из таблиц оборудование и "
                       "подъезды!");
    return s;
}

DirectoryDescription equipmentTypes() {
    DirectoryDescription s;
    s.className = QStringLiteral("TForm11");
    s.caption = QStringLiteral("Фирма и тип оборудования");
    // Types follow the current maker through id_firmi, which kTypesOfFirm binds as :id_firmi.
    s.master = {sql::kFirms,
                QStringLiteral("id_firmi"),
                QStringLiteral("DBGridEh1"),
                {QStringLiteral("name"), QStringLiteral("Название фирмы производителя оборудованияe")}};
    s.linkField = QStringLiteral("id_firmi");
    s.select = sql::kTypesOfFirm;
    s.insert = sql::kTypeInsert;
    s.modify = sql::kTypeModify;
    s.remove = sql::kTypeDelete;
    s.keyField = QStringLiteral("id_oborudovanie");
    s.gridName = QStringLiteral("DBGridEh2");
    s.columns = {{QStringLiteral("tip"), QStringLiteral("Тип оборудования")}};
    s.fields = {
        entry(QStringLiteral("tip"), 1, QStringLiteral("Введите тип оборудования"), EntryKind::Text, 40)};
    s.addHint = QStringLiteral("Нажмите для добавления введенной записи");
    s.deleteHint = QStringLiteral("Нажмите для удаления выбранной записи");
    s.emptyMessage = QStringLiteral("Введите или измените тип оборудования");
    s.duplicateMessage = QStringLiteral("Такая запись в базе уже имеется");
    // No deleteMessage is set, so a failed delete of a type shows the server's own text.
    return s;
}

} // namespace directories::catalog
