// The command map of the main window.
#include "shell/base/command_map.h"

#include "platform/ui/access_keys.h"

#include <QHash>
#include <QSet>
#include <stdexcept>

namespace shell {

// Built once on first call and returned by reference, so callers never copy it and references from
// primary() stay valid. Order matters: primary() takes an id's first entry, so a main-menu item
// names the shared QAction; EditSubscriber appears as N16, N50 and BitBtn9, and N16 wins. Within
// each menu, access keys are chosen in listed order, so moving an item can change the keys of the
// items after it. Ids placed only in a context menu or on the tool panel get their action from
// that entry, as Refresh does from BitBtn2.
const QVector<CommandPlacement>& CommandMap::all() {
    static const QVector<CommandPlacement> commands = {
        {"N7", "Файл", "Создание резервной копии базы", CommandId::Backup},
        {"N61", "Файл", "Востановление базы из резервной копии", CommandId::Restore},
        {"N10", "Файл", "Выход", CommandId::Exit},
        {"N11", "Правка", "Добавить новый подъезд", CommandId::NewEntrance},
        {"N12", "Правка", "Удалить подъезд", CommandId::DeleteEntrance},
        {"N17", "Правка", "Редактировать подъезд", CommandId::EditEntrance},
        {"N14", "Правка", "Добавить абонента", CommandId::NewSubscriber},
        {"N15", "Правка", "Удалить абонента", CommandId::DeleteSubscriber},
        {"N16", "Правка", "Редактировать выбранного абонента ", CommandId::EditSubscriber},
        {"N46", "Правка", "Редактирование баннера на квитанции", CommandId::Banner},
        {"N20", "Правка", "Редактирование текста договора", CommandId::ContractTemplate},
        {"N35", "Правка", "Изменить тариф", CommandId::TariffChange},
        {"N23", "Просмотр и печать", "Извещения на оплату", CommandId::PrintEntrance},
        {"N90", "Просмотр и печать", "Рассылка квитанций", CommandId::MailNotices},
        {"N9", "Просмотр и печать", "Договор на обслуживание", CommandId::Contract},
        {"N24", "Просмотр и печать", "Просмотр платежек", CommandId::PaymentsJournal},
        {"N32", "Просмотр и печать", "Отключенные квартиры", CommandId::Disconnected},
        {"N31", "Просмотр и печать", "Должники", CommandId::Debtors},
        {"NOverview", "Просмотр и печать", "Сводка", CommandId::Overview},
        {"N22", "Платежи", "Ввод оплаты вручную", CommandId::ManualPayment},
        {"N42", "Платежи", "Ввод оплаты со сканера штрих-кода", CommandId::ScannerPayment},
        {"N37", "Платежи", "Выгрузка реестра абонентов", CommandId::RegisterExport},
        {"N38", "Платежи", "Импорт платежек", CommandId::PaymentImport},
        {"N57", "Платежи", "Архив платежей", CommandId::Archives},
        {"N56", "Платежи", "Архивирование реестра платежей", CommandId::ArchiveRegister},
        {"N70", "Платежи", "Список файлов с платежами принятых из банка", CommandId::AcceptedFiles},
        {"N77", "Заявка", "Регистрация заявки", CommandId::NewRequest},
        {"N78", "Заявка", "Просмотр заявок", CommandId::RequestJournal},
        {"N25", "Справочники", "Тарифы", CommandId::Tariffs},
        {"N26", "Справочники", "Льготы", CommandId::Benefits},
        {"N27", "Справочники", "Города", CommandId::Cities},
        {"N28", "Справочники", "Улицы", CommandId::Streets},
        {"N39", "Справочники", "Фирмы", CommandId::Firms},
        {"N40", "Справочники", "Оборудование", CommandId::EquipmentTypes},
        {"N63", "Справочники", "Список сотрудников", CommandId::Employees},
        {"N59", "Справочники", "Список всех абонентов", CommandId::SubscriberList},
        {"N29", "Сервис", "Календарь", CommandId::Calendar},
        {"N30", "Сервис", "Калькулятор", CommandId::Calculator},
        {"N53", "Справка", "Справка", CommandId::Help},
        {"N54", "Справка", "О программе", CommandId::About},
        {"N33", "Администрирование", "Ввод пароля", CommandId::Passwords},
        {"N41", "Администрирование", "Ввод реквизитов", CommandId::Requisites},
        {"N58", "Администрирование", "Настройки", CommandId::Settings},

        {"N44", kSubscriberMenu, "Обычная печать извещений", CommandId::PrintSelected},
        {"N64", kSubscriberMenu, "Печать извещений с выбором месяцев", CommandId::PrintMonths},
        {"N50", kSubscriberMenu, "Редактировать выбранного абонента", CommandId::EditSubscriber},
        {"N49", kSubscriberMenu, "Добавить абонента", CommandId::NewSubscriberInEntrance},
        {"N60", kSubscriberMenu, "Просмотр информации по задолжености абонента", CommandId::DebtHistory},
        {"NStatement", kSubscriberMenu, "Выписка по лицевому счёту", CommandId::AccountStatement},

        {"N52", kEntranceMenu, "Печать извещений на подъезд", CommandId::PrintEntrance},
        {"N21", kEntranceMenu, "Добавить подъезд", CommandId::NewEntrance},
        {"N47", kEntranceMenu, "Редактировать подъезд", CommandId::EditEntrance},
        {"N43", kEntranceMenu, "Ввести заявку", CommandId::RequestForEntrance},

        {"BitBtn6", kToolPanel, "Добавить новый подъезд", CommandId::NewEntrance},
        {"BitBtn7", kToolPanel, "Редактирование подъезда.", CommandId::EditEntrance},
        {"BitBtn8", kToolPanel, "Добавить абонента", CommandId::NewSubscriber},
        {"BitBtn9", kToolPanel, "Редактировать выбранного абонента.", CommandId::EditSubscriber},
        {"BitBtn10", kToolPanel, "Нажмите для печати договора для выбранного абонента.", CommandId::Contract},
        {"BitBtn11", kToolPanel, "Печать извещений на выбранный подьезд", CommandId::PrintEntrance},
        {"BitBtn12", kToolPanel, "Ввод оплаты", CommandId::ManualPayment},
        {"BitBtn13", kToolPanel, "Сканирование извещений", CommandId::ScannerPayment},
        {"BitBtn14", kToolPanel, "Просмотр платежек", CommandId::PaymentsJournal},
        {"BitBtn1", kToolPanel, "Импорт платежек", CommandId::PaymentImport},
        {"BitBtn3", kToolPanel, "Реестр абонентов", CommandId::RegisterExport},
        {"BitBtn15", kToolPanel, "Просмотр отключенных абонентов", CommandId::Disconnected},
        {"BitBtn16", kToolPanel, "Календарь", CommandId::Calendar},
        {"BitBtn17", kToolPanel, "Калькулятор", CommandId::Calculator},
        {"BitBtn2", kToolPanel, "Обновить таблицы", CommandId::Refresh},
    };
    return commands;
}

// Linear scan of the whole map, copying each match in map order. PrintEntrance gives N23, N52 and
// BitBtn11; an id with no entry gives an empty vector.
QVector<CommandPlacement> CommandMap::placementsOf(CommandId id) {
    QVector<CommandPlacement> out;
    for (const CommandPlacement& p : all())
        if (p.id == id)
            out << p;
    return out;
}

// Returns the first match, a reference into the static table that lives for the whole program. The
// CommandRegistry constructor calls this for every id, so an id left out of the map makes that
// constructor throw.
const CommandPlacement& CommandMap::primary(CommandId id) {
    for (const CommandPlacement& p : all())
        if (p.id == id)
            return p;
    // Every id has a place; a test holds the map to it.
    throw std::logic_error("command without a place: " + commandName(id).toStdString());
}

namespace {

// The item texts with their access keys, by object name, chosen menu by menu in map order.
const QHash<QString, QString>& markedTexts() {
    // The immediately invoked lambda fills the static table once, on the first menuText call.
    // Letters are tracked per menu string, so two menus may reuse a key, but two items of one menu
    // are handed the same set of taken letters.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> out;
        QHash<QString, QSet<QChar>> taken; // by menu
        for (const CommandPlacement& p : CommandMap::all()) {
            // Tool-panel entries get no mark and reserve no letters. Their object names are never
            // inserted, so menuText falls back to the plain hint.
            if (p.menu == CommandMap::kToolPanel)
                continue;
            // operator[] creates an empty set the first time a menu string is seen. That set is
            // handed to ui::withAccessKey so it can pick a free letter.
            const QString text = ui::withAccessKey(p.caption, taken[p.menu]);
            // Keyed by object name, not by caption, so repeated captions keep separate texts.
            // "Добавить абонента" under N14 and under N49 each get the key free in their own menu.
            out.insert(p.objectName, text);
        }
        return out;
    }();
    return texts;
}

} // namespace

// Only these eight ids have keys. Since each id has one QAction, a key runs the same command
// whichever place shows it. Every other id gets an empty sequence, which leaves its action without
// a shortcut.
QKeySequence CommandMap::shortcut(CommandId id) {
    switch (id) {
    case CommandId::Exit:
        return QKeySequence(Qt::CTRL | Qt::Key_Q);
    case CommandId::NewSubscriber:
        return QKeySequence(Qt::CTRL | Qt::Key_N);
    case CommandId::EditSubscriber:
        return QKeySequence(Qt::Key_F2);
    case CommandId::PrintEntrance:
        return QKeySequence(Qt::CTRL | Qt::Key_P);
    case CommandId::ManualPayment:
        return QKeySequence(Qt::Key_F7);
    case CommandId::ScannerPayment:
        return QKeySequence(Qt::Key_F8);
    case CommandId::Help:
        return QKeySequence(Qt::Key_F1);
    case CommandId::Refresh:
        return QKeySequence(Qt::Key_F5);
    default:
        return QKeySequence();
    }
}

QString CommandMap::menuTitle(const QString& menu) {
    // Keys chosen by hand: Ф, П, о, т, З, С, е, в, А, all distinct. A new main menu needs a letter
    // outside this set and an entry here.
    static const QHash<QString, QString> titles = {
        {"Файл", "&Файл"},       {"Правка", "&Правка"},   {"Просмотр и печать", "Пр&осмотр и печать"},
        {"Платежи", "Пла&тежи"}, {"Заявка", "&Заявка"},   {"Справочники", "&Справочники"},
        {"Сервис", "С&ервис"},   {"Справка", "Спра&вка"}, {"Администрирование", "&Администрирование"},
    };
    // A menu string missing from the table is returned unchanged, so its title carries no access
    // key.
    return titles.value(menu, menu);
}

// Looks the placement up in the cached table. Tool-panel entries and any unknown name fall back to
// the bare caption, so Refresh's action text is just "Обновить таблицы".
QString CommandMap::menuText(const CommandPlacement& place) {
    return markedTexts().value(place.objectName, place.caption);
}

QString CommandMap::withoutAccessKey(const QString& text) {
    return ui::withoutAccessKey(text);
}

// The strings must match the menu fields in all() and the keys of menuTitle exactly. A spelling
// mismatch leaves a menu without its marked title.
QStringList CommandMap::mainMenus() {
    return {"Файл",        "Правка", "Просмотр и печать", "Платежи",          "Заявка",
            "Справочники", "Сервис", "Справка",           "Администрирование"};
}

} // namespace shell
