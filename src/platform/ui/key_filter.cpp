// Character filters and forced capitals for entry fields.
#include "platform/ui/key_filter.h"

#include "platform/ui/single_line.h"

#include <QLineEdit>
#include <QToolTip>

namespace ui {

KeyFilter::KeyFilter(Keys keys, QObject* parent) : QValidator(parent), m_keys(keys) {}

KeyFilter::KeyFilter(Keys keys, bool upperCase, QObject* parent)
    : QValidator(parent), m_keys(keys), m_upperCase(upperCase) {}

// Each character is checked against the set m_keys picks, and separators are counted for the sets
// that allow just one. The count is judged after the loop, so "1,2" passes and "1,2,3" fails with
// commas = 2. An empty text passes for every set.
bool KeyFilter::accepts(const QString& text) const {
    int commas = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        switch (m_keys) {
        case Keys::Any:
            break;
        case Keys::Digits:
            if (!digit)
                return false;
            break;
        case Keys::DigitsMinus:
            if (!digit && ch != QLatin1Char('-'))
                return false;
            break;
        case Keys::DigitsComma:
            if (ch == QLatin1Char(','))
                ++commas;
            else if (!digit)
                return false;
            break;
        // Commas and points are not counted here, so any number of them passes this set.
        case Keys::DigitsSeparators:
            if (!digit && ch != QLatin1Char(',') && ch != QLatin1Char('.'))
                return false;
            break;
        case Keys::DigitsSeparatorsMinus:
            // A minus passes only as the first character: "-5" is accepted, "5-" refused.
            if (ch == QLatin1Char('-')) {
                if (i != 0)
                    return false;
            } else if (!digit && ch != QLatin1Char(',') && ch != QLatin1Char('.'))
                return false;
            break;
        case Keys::DigitsSeparatorMinus:
            // A comma and a point both count toward the single separator, so "1,5.0" is refused
            // with commas = 2.
            if (ch == QLatin1Char(',') || ch == QLatin1Char('.'))
                ++commas;
            else if (ch == QLatin1Char('-')) {
                if (i != 0)
                    return false;
            } else if (!digit)
                return false;
            break;
        case Keys::DigitsCommaMinus:
            if (ch == QLatin1Char(','))
                ++commas;
            else if (ch == QLatin1Char('-')) {
                if (i != 0)
                    return false;
            } else if (!digit)
                return false;
            break;
        }
    }
    return commas <= 1;
}

QValidator::State KeyFilter::validate(QString& input, int& pos) const {
    // When withoutLineBreaks changes the text's length, the cursor is recomputed from the text
    // before it, so it stays after the same character.
    const QString single = withoutLineBreaks(input);
    if (single.size() != input.size())
        pos = int(withoutLineBreaks(input.left(pos)).size());
    input = single;
    // Capitals are made after line breaks go and before accepts(), so the check runs on the text
    // the edit will hold.
    if (m_upperCase)
        input = input.toUpper();
    // There is no Intermediate state: a text passes whole or the change is refused, and QLineEdit
    // then emits inputRejected, which install() answers with a tip.
    return accepts(input) ? Acceptable : Invalid;
}

// Keys::Any gives an empty text, which the handler in install() takes as nothing to show.
QString KeyFilter::refusalText(Keys keys) {
    switch (keys) {
    case Keys::Any:
        return QString();
    case Keys::Digits:
        return QStringLiteral("В это поле вводятся только цифры");
    case Keys::DigitsMinus:
        return QStringLiteral("В это поле вводятся только цифры и знак минус");
    case Keys::DigitsComma:
        return QStringLiteral("В это поле вводится сумма: цифры и одна запятая");
    case Keys::DigitsCommaMinus:
        return QStringLiteral("В это поле вводится сумма: цифры, одна запятая и минус в начале");
    case Keys::DigitsSeparators:
        return QStringLiteral("В это поле вводится сумма: цифры и запятая или точка");
    case Keys::DigitsSeparatorMinus:
        return QStringLiteral("В это поле вводится сумма: цифры, одна запятая или точка и минус в начале");
    case Keys::DigitsSeparatorsMinus:
        return QStringLiteral("В это поле вводится сумма: цифры, запятая или точка и минус в начале");
    }
    return QString();
}

KeyFilter* KeyFilter::install(QLineEdit* edit, Keys keys, bool upperCase) {
    // The filter is the edit's child, so it is deleted together with the edit.
    auto* filter = new KeyFilter(keys, upperCase, edit);
    const QValidator* old = edit->validator();
    edit->setValidator(filter);
    // The old validator is deleted only when the edit owns it, and only after setValidator, so the
    // edit never holds a deleted validator; one owned elsewhere is left alone.
    if (old && old->parent() == edit)
        delete old;
    // One connection per edit, whichever filter it has now.
    const char* property = "korvelRefusalShown";
    // A later install() on the same edit finds the property set and adds no second connection, so
    // one refusal shows one tip.
    if (!edit->property(property).toBool()) {
        edit->setProperty(property, true);
        QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit] {
            // The validator is looked up at each refusal, so after a reinstall the new set's text
            // shows, and nothing shows when a validator other than a KeyFilter has replaced it.
            const auto* f = qobject_cast<const KeyFilter*>(edit->validator());
            const QString text = f ? refusalText(f->keys()) : QString();
            if (!text.isEmpty())
                QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), text, edit);
        });
    }
    return filter;
}

} // namespace ui
