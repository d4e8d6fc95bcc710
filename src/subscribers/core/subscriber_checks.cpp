// The checks of a subscriber before it is stored and the window's messages.
#include "subscribers/core/subscriber_checks.h"

#include "platform/db/result.h"

#include <utility>

namespace subscribers {

const QString SubscriberChecks::kStoreFailed = QStringLiteral("Ошибка сохранения");
const QString SubscriberChecks::kStored = QStringLiteral("Абонент добавлен успешно.");
const QString SubscriberChecks::kDuplicate = QStringLiteral(
    "Проверьте вводимый лицевой счет или сочетание подъезда с квартирой. Вероятно такая запись уже "
    "существует");
const QString SubscriberChecks::kChangedElsewhere = QStringLiteral(
    "Данные абонента изменены на другом рабочем месте. Запись перечитана, изменения не сохранены.");

const QString SubscriberChecks::kNotInMainList =
    QStringLiteral("Абонент не найден в списке главного окна: выберите его подъезд и повторите печать.");

QString SubscriberChecks::firstMissing(const SubscriberInput& input) {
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
        if (!v.isValid() || v.isNull() || db::exactMoney(v))
            continue;
        return QStringLiteral("Сумма \"%1\" в поле \"%2\" не прочитана: введите рубли и не более двух "
                              "знаков копеек через запятую или точку, например 250,50")
            .arg(v.toString(), QString::fromUtf8(caption));
    }
    return QString();
}

} // namespace subscribers
