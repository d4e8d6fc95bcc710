// The grid columns that the settings dialog shows or hides.
#include "shell/base/grid_columns.h"

#include "platform/db/dataset.h"
#include "platform/settings/workstation_settings.h"
#include "platform/ui/db_grid.h"

namespace shell {

// Box numbers are settings keys, not positions: list order is grid order, so box 4 (street) comes
// before box 2. Box numbers are distinct across all seven tables. The same field, such as street,
// has a separate box in each grid, so hiding it in one grid leaves the others alone. A new column
// needs an unused number.
const QVector<SettingsColumn>& GridColumns::mainSubscribers() {
    static const QVector<SettingsColumn> columns = {
        {1, "otkl", "Отключенные"},
        {4, "street", "Улица"},
        {2, "id_abonenta", "Лицевой счет"},
        {3, "fio", "ФИО абонента"},
        {5, "n_dom_s_literoy", "№ дома"},
        {6, "korpus", "Корпус"},
        {7, "n_kvartiri", "№ квартиры"},
        {97, "n_kvartiri_liter", "Литера квартиры"},
        {8, "n_phone", "№ телефона, примечания"},
        {9, "znachenie", "Тариф руб."},
        {10, "znachl", "Льгота в %"},
        {11, "ssumma", "Оплачено руб."},
        {12, "data_zakld", "Начало начислений"},
        {13, "xxx", "Долг"},
        {96, "e_mail", "E-mail"},
    };
    return columns;
}

// Boxes 14 to 23 run in grid order, with no box inserted later.
const QVector<SettingsColumn>& GridColumns::mainEntrances() {
    static const QVector<SettingsColumn> columns = {
        {14, "city", "Город"},
        {15, "street", "Улица"},
        {16, "n_dom_s_literoy", "№ дома"},
        {17, "korpus", "Корпус"},
        {18, "n_podezda", "№ подъезда"},
        {19, "data_montaga", "Дата монтажа"},
        {20, "data_nachisl", "Дата окончания гарантии"},
        {21, "name", "Оборудование"},
        {22, "parol", "Пароль"},
        {23, "data_nachis", "Последние начисление"},
    };
    return columns;
}

// Boxes 99 and 105 sit out of numeric order where their columns fall in the grid.
const QVector<SettingsColumn>& GridColumns::debtors() {
    static const QVector<SettingsColumn> columns = {
        {24, "otkl", "Откл"},
        {25, "id_abonenta", "Л. счет"},
        {26, "fio", "ФИО"},
        {27, "city", "Город"},
        {28, "street", "Улица"},
        {29, "n_dom_s_literoy", "№ дома"},
        {30, "korpus", "Корпус"},
        {31, "n_kvartiri", "№ квартиры"},
        {99, "n_kvartiri_liter", "Литера квартиры"},
        {32, "n_phone", "№ телефона"},
        {33, "znachenie", "Тариф руб."},
        {34, "znachl", "Льгота %"},
        {35, "ssumma", "Сумма выплат руб."},
        {36, "data_zakld", "Дата начала начислений"},
        {37, "xxx", "Долг руб."},
        {105, "e_mail", "E-Mail"},
    };
    return columns;
}

// Box 98, for the flat letter, falls between boxes 46 and 47 in grid order.
const QVector<SettingsColumn>& GridColumns::payments() {
    static const QVector<SettingsColumn> columns = {
        {38, "id_abonenta", "Л. счет"},
        {39, "data_platega", "Дата платежа"},
        {40, "summa_platega", "Платеж руб."},
        {41, "fio", "ФИО абонента"},
        {42, "city", "Город"},
        {43, "street", "Улица"},
        {44, "n_dom_s_literoy", "Дом"},
        {45, "korpus", "Корпус"},
        {46, "n_kvartiri", "Квартира"},
        {98, "n_kvartiri_liter", "Литера квартиры"},
        {47, "prizn", "Место оплаты"},
    };
    return columns;
}

// Box 60 alone has its own box caption, so caption() gives "Период отключения" for the checkbox
// while the grid shows the longer title. Every other box takes its title.
const QVector<SettingsColumn>& GridColumns::disconnected() {
    static const QVector<SettingsColumn> columns = {
        {48, "prichina", "Причина отключения"},
        {49, "id_abonenta", "Лицевой счет"},
        {50, "fio", "Фио абонента"},
        {51, "city", "Город"},
        {52, "street", "Улица"},
        {53, "n_dom_s_literoy", "№ дома"},
        {54, "korpus", "Корпус"},
        {55, "n_kvartiri", "№ квартиры"},
        {100, "n_kvartiri_liter", "Литера квартиры"},
        {56, "n_phone", "№ телефона"},
        {57, "znachenie", "Тариф руб."},
        {58, "znachl", "Льгота %"},
        {59, "data_otkl", "Дата отключения"},
        {60, "dni_otkl", "Период отключения в днях", "Период отключения"},
        {61, "xxx", "Долг"},
    };
    return columns;
}

// Boxes 91 and 101 fall between the consecutive numbers where their columns stand in the grid.
const QVector<SettingsColumn>& GridColumns::requests() {
    static const QVector<SettingsColumn> columns = {
        {65, "id_zayavki", "№ заявки"},
        {66, "status", "Отметка о выполнении"},
        {67, "data_vvoda", "Дата ввода"},
        {68, "data_vipolneniya", "Дата выполнения"},
        {69, "city", "Город"},
        {70, "street", "Улица"},
        {71, "n_dom_s_literoy", "Дом"},
        {72, "korpus", "Корпус"},
        {91, "n_podezda", "Подъезд"},
        {73, "n_kvartiri", "Квартира"},
        {101, "n_kvartiri_liter", "Литера квартиры"},
        {74, "fio", "ФИО абонента"},
        {75, "text_zayavki", "Текст заявки"},
    };
    return columns;
}

// Boxes 102 and 104 are the out-of-order additions here.
const QVector<SettingsColumn>& GridColumns::subscriberList() {
    static const QVector<SettingsColumn> columns = {
        {76, "otkl", "Отключенные"},
        {77, "id_abonenta", "Лицевой счет"},
        {78, "fio", "ФИО абонента"},
        {79, "city", "Город"},
        {80, "street", "Улица"},
        {81, "n_dom_s_literoy", "№ дома"},
        {82, "korpus", "Корпус"},
        {83, "n_podezda", "Подъезд"},
        {84, "n_kvartiri", "№ квартиры"},
        {102, "n_kvartiri_liter", "Литера квартиры"},
        {85, "n_phone", "№ телефона, примечания"},
        {86, "znachenie", "Тариф руб."},
        {87, "znachl", "Льгота в %"},
        {88, "ssumma", "Оплачено руб."},
        {89, "data_zakld", "Начало начислений"},
        {90, "xxx", "Долг"},
        {104, "e_mail", "E-Mail"},
    };
    return columns;
}

// Each listed field is shown or hidden by the setting of its own box number. Grid columns not in
// the table are not touched by this call.
void GridColumns::applyVisibility(ui::DbGrid& grid, const QVector<SettingsColumn>& columns,
                                  const settings::WorkstationSettings& settings) {
    for (const SettingsColumn& c : columns)
        grid.setColumnVisible(c.field, settings.columnVisible(c.box));
}

} // namespace shell
