// The checks of a subscriber before it is stored and the window's messages.
#include "subscribers/core/subscriber_checks.h"

#include "platform/db/result.h"

#include <QDate>

#include <limits>
#include <utility>

namespace subscribers {

const QString SubscriberChecks::kStoreFailed = QStringLiteral("Ошибка сохранения");
const QString SubscriberChecks::kStored = QStringLiteral("Абонент добавлен успешно.");
const QString SubscriberChecks::kDuplicate = QStringLiteral(
    "Проверьте вводимый лицевой счет или сочетание подъезда с квартирой. Вероятно такая запись уже "
    "существует");
const QString SubscriberChecks::kChangedElsewhere = QStringLiteral(
    "Данные абонента изменены на другом рабочем месте. Запись перечитана, изменения не сохранены.");

const QString SubscriberChecks::kLeaveUnsaved =
    QStringLiteral("Введённые данные не сохранены. Закрыть окно без сохранения?");

// Null and empty text count as alike. Nothing is trimmed here, so a value of only spaces counts as
// typed. Only keys of `now` are walked. A key that `shown` lacks reads as an invalid QVariant,
// which is blank.
bool SubscriberChecks::typedSince(const QVariantMap& now, const QVariantMap& shown, bool newSubscriber) {
    const auto blank = [](const QVariant& v) { return v.isNull() || v.toString().isEmpty(); };
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        // For a new subscriber these two follow the chosen address, so a change in them is no
        // input of the operator's.
        if (newSubscriber &&
            (it.key() == QLatin1String("id_podezd") || it.key() == QLatin1String("data_zakld")))
            continue;
        const QVariant before = shown.value(it.key());
        // Values are compared as text, so the number 5 and the text "5" are equal. Example: fio ""
        // against NULL is not typed, and fio "Иванов" against "" is typed.
        if (blank(it.value()) != blank(before) ||
            (!blank(before) && it.value().toString() != before.toString()))
            return true;
    }
    return false;
}

const QString SubscriberChecks::kBusy =
    QStringLiteral("Абонент сейчас изменяется на другом рабочем месте, повторите");

const QString SubscriberChecks::kNotInMainList =
    QStringLiteral("Абонент не найден в списке главного окна: выберите его подъезд и повторите печать.");

const QString SubscriberChecks::kNoChargeStart =
    QStringLiteral("Введите дату начала начислений: без нее абоненту ничего не будет начисляться");
const QString SubscriberChecks::kNoAccount = QStringLiteral("Введите лицевой счет");

QString SubscriberChecks::firstMissing(const SubscriberInput& input) {
    // The array order is the order in which the operator is told. Each entry points into `input`,
    // and the messages are UTF-8 literals.
    const std::pair<const QString*, const char*> order[] = {
        {&input.city, "Выберите город"},
        {&input.street, "Выберите улицу"},
        {&input.house, "Выберите № дома"},
        {&input.entrance, "Выберите подъезд"},
        {&input.apartment, "Введите номер квартиры"},
        {&input.fio, "Ввведите ФИО абонента"},
        {&input.tariff, "Введите тариф"},
        {&input.benefit, "Выберите льготу"},
    };
    for (const auto& [text, message] : order)
        if (text->trimmed().isEmpty())
            return QString::fromUtf8(message);
    return QString();
}

QString SubscriberChecks::missingForStore(const SubscriberInput& input) {
    // Only the benefit is tested when storing. A missing one gives the generic storing failure
    // text.
    return input.benefit.trimmed().isEmpty() ? kStoreFailed : QString();
}

QString SubscriberChecks::unreadableAmount(const QVariantMap& values) {
    const std::pair<const char*, const char*> fields[] = {
        {"summa", "Оплачено руб."},
        {"summa2", "Оплачено руб. не учавствует в начислении"},
        {"dolg", "Долг руб."},
    };
    for (const auto& [field, caption] : fields) {
        const QVariant v = values.value(QLatin1String(field));
        // A field that is absent, invalid or NULL is not tested. Any other value must pass
        // db::exactMoney. The first that fails names its caption and the text as typed.
        if (!v.isValid() || v.isNull() || db::exactMoney(v))
            continue;
        return QStringLiteral("Сумма \"%1\" в поле \"%2\" не прочитана: введите рубли и не более двух "
                              "знаков копеек через запятую или точку, например 250,50")
            .arg(v.toString(), QString::fromUtf8(caption));
    }
    return QString();
}

namespace {

// Only text is trimmed for this test. A number, even 0, is never empty here.
bool isEmptyValue(const QVariant& v) {
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// A whole number between the limits, as the field holds it (a number, or the text as typed).
bool wholeWithin(const QVariant& v, qint64 lowest, qint64 highest) {
    bool ok = false;
    // The value is parsed from its text. A fraction such as "3.5" fails the parse, as does a
    // number too large for qint64, so both are refused.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok && n >= lowest && n <= highest;
}

} // namespace

QString SubscriberChecks::unstorable(const QVariantMap& values, bool accountTyped) {
    const QVariant start = values.value(QStringLiteral("data_zakld"));
    // A date-typed value that is no valid date counts as no charging start, like an empty one.
    if (isEmptyValue(start) || (start.typeId() == QMetaType::QDate && !start.toDate().isValid()))
        return kNoChargeStart;
    const QVariant account = values.value(QStringLiteral("id_abonenta"));
    // The account number is required only where the operator types it. When `accountTyped` is
    // false an empty one passes this test and the loop below.
    if (accountTyped && isEmptyValue(account))
        return kNoAccount;
    // The apartment and the disconnection days are bounded by the 32-bit integer maximum. The
    // account number is bounded by the 64-bit one.
    constexpr qint64 kIntMax = std::numeric_limits<qint32>::max();
    struct Whole {
        const char* field;
        const char* caption;
        qint64 lowest, highest;
    };
    const Whole wholes[] = {
        {"id_abonenta", "Лицевой счет", 1, std::numeric_limits<qint64>::max()},
        {"n_kvartiri", "№квартиры", 0, kIntMax},
        {"d_otkl", "Было отключено", 0, kIntMax},
    };
    for (const Whole& w : wholes) {
        const QVariant v = values.value(QLatin1String(w.field));
        // Empty values are left to the tests above, so only a filled value is range-checked.
        if (isEmptyValue(v) || wholeWithin(v, w.lowest, w.highest))
            continue;
        return QStringLiteral("Число \"%1\" в поле \"%2\" не подходит: введите целое число от %3 до %4")
            .arg(v.toString().trimmed(), QString::fromUtf8(w.caption))
            .arg(w.lowest)
            .arg(w.highest);
    }
    // Money is tested last, so a charging-start, account or whole-number message comes before an
    // amount message.
    return unreadableAmount(values);
}

} // namespace subscribers
