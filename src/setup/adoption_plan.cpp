/*
 * Renders an AdoptionPlan as the Russian report the command prints. A database with no register,
 * or with this program's own, gets a single sentence. Another set-up's register gets a header
 * naming its schema and where its tables stay, then a titled section for each non-empty list, then
 * either a go-ahead or every problem with its rows and remedy. AdoptionRefused uses this same text
 * as its message.
 */
#include "setup/adoption_plan.h"

#include "setup/register_adoption.h"

namespace setup {

namespace {

// Appends the title, then each line indented by two spaces.
void section(QString& out, const QString& title, const QStringList& lines) {
    // An empty list writes nothing, not even its title, so sections with nothing to report drop
    // out of the text.
    if (lines.isEmpty())
        return;
    out += title + QLatin1Char('\n');
    for (const QString& line : lines)
        out += QStringLiteral("  ") + line + QLatin1Char('\n');
}

// The largest change is inserted as the server's own text, so it is shown exactly as the server
// wrote it.
QString moneyLine(const MoneyConversion& m) {
    return QStringLiteral("%1: %2 → %3, значений %4, изменено округлением %5, наибольшее изменение %6 руб.")
        .arg(m.column, m.from, m.to)
        .arg(m.values)
        .arg(m.changed)
        .arg(m.largestChange);
}

} // namespace

QString AdoptionPlan::text() const {
    // Only a Foreign plan falls through to the full report below.
    switch (state) {
    case State::NoRegister:
        return QStringLiteral("В базе данных «%1» нет регистра, который можно перенять: схему создаёт "
                              "korvelctl init-db.\n")
            .arg(database);
    case State::Ours:
        return QStringLiteral("Регистр базы данных «%1» создан этой программой: перенимать нечего.\n")
            .arg(database);
    case State::Foreign:
        break;
    }
    QString out =
        QStringLiteral("Регистр базы данных «%1» создан другой программой установки.\n").arg(database);
    // The schema taken over wins; the list of schemas is shown only while that is unknown and more
    // than one schema holds a register.
    if (!schema.isEmpty())
        out += QStringLiteral("Схема регистра: %1.\n").arg(schema);
    else if (schemas.size() > 1)
        out += QStringLiteral("Регистры другой программы в схемах: %1.\n")
                   .arg(schemas.join(QStringLiteral(", ")));
    if (!keptIn.isEmpty())
        out += QStringLiteral("Его таблицы остаются как были в схеме %1; регистр программы создаётся в схеме "
                              "korvel.\n")
                   .arg(keptIn);
    // The program's backups take its own schema; what stands beside it stops their restore.
    if (!keptIn.isEmpty() && keptIn != QLatin1String("korvel") &&
        !keptIn.startsWith(RegisterAdoption::kAsidePrefix))
        out += QStringLiteral(
                   "Резервную копию, в которой есть схема %1, korvelctl restore не восстановит: когда "
                   "перенятый регистр проверен, перенесите её таблицы из базы данных.\n")
                   .arg(keptIn);
    section(out, QStringLiteral("Найдено:"), found);
    section(out, QStringLiteral("Добавляется:"), added);
    // Each money conversion becomes one line of the money section, so an empty money list hides
    // that section.
    QStringList moneyLines;
    for (const MoneyConversion& m : money)
        moneyLines << moneyLine(m);
    section(out, QStringLiteral("Деньги переводятся в numeric с округлением до копейки:"), moneyLines);
    section(out, QStringLiteral("Пустые суммы (NULL) записываются как 0:"), zeroed);
    section(out, QStringLiteral("Пароли:"), passwords);
    section(out, QStringLiteral("Архивы платежей (spisarh):"), archives);
    section(out, QStringLiteral("Сохраняется как есть:"), kept);
    // keptIn is put into the title even when it is empty; the title appears only when leftOut has
    // entries.
    section(out, QStringLiteral("Не переносится (остаётся в схеме %1 как было):").arg(keptIn), leftOut);
    section(out,
            QStringLiteral("Принадлежит не администратору (в регистр программы не переходит ни объект, "
                           "ни владелец):"),
            owners);
    section(out,
            QStringLiteral("Зависит от таблиц регистра и остаётся как было (с ними в схеме %1):").arg(keptIn),
            dependents);
    // With no problems the report ends here with the go-ahead.
    if (problems.isEmpty()) {
        out += QStringLiteral("Препятствий нет: регистр можно перенять.\n");
        return out;
    }
    out += QStringLiteral("Регистр нельзя перенять, пока не исправлено (ничего не изменено):\n");
    for (const AdoptionProblem& p : problems) {
        out += QStringLiteral("  - ") + p.what + QLatin1Char('\n');
        for (const QString& row : p.rows)
            out += QStringLiteral("      ") + row + QLatin1Char('\n');
        // rows holds only the first rows concerned: a count of 25 with 10 rows shown adds "… и ещё
        // 15", while a count of 0 adds nothing.
        if (p.count > p.rows.size())
            out += QStringLiteral("      … и ещё %1\n").arg(p.count - p.rows.size());
        out += QStringLiteral("    Что сделать: ") + p.remedy + QLatin1Char('\n');
    }
    return out;
}

} // namespace setup
