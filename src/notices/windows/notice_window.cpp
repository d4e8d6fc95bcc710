// NoticeWindow "Печать извещений".
#include "notices/windows/notice_window.h"

#include "platform/ui/guarded.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace notices {

namespace {

// These are the two texts of the hidden Edit1, and printed() compares it against kPrinted.
const QString kPrinted = QStringLiteral("1");
const QString kNotPrinted = QStringLiteral("0");

} // namespace

NoticeWindow::NoticeWindow(const shell::ShellContext& context, NoticeDesk desk,
                           std::function<void()> openPrintSettings)
    : shell::WorkstationWindow(context, QStringLiteral("TForm35"), QStringLiteral("Печать извещений")),
      m_desk(std::move(desk)), m_openPrintSettings(std::move(openPrintSettings)) {
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Builds one row: Label<row+1> with its "ОК" button as buddy, so the label's mnemonic focuses
    // the button, and the click runs work through ui::guardedSlot with the window's dialogs.
    auto action = [&](const char* name, const QString& caption, std::function<void()> work) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("Label%1").arg(row + 1));
        auto* button = new QPushButton(QStringLiteral("ОК"), this);
        button->setObjectName(QString::fromLatin1(name));
        label->setBuddy(button);
        grid->addWidget(label, row, 0);
        grid->addWidget(button, row, 1);
        // The row advances after each call, so the labels run Label1..Label6 in call order, while
        // the button names keep their own numbering (BitBtn2 is the last row).
        ++row;
        connect(button, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), std::move(work)));
        return button;
    };
    QPushButton* entrance = action("BitBtn1", QStringLiteral("Печать всех абонентов выделенного подъезда"),
                                   [this] { print(NoticeKind::Entrance); });
    action("BitBtn3", QStringLiteral("Печать абонентов выделенного подъезда с использованием фильтра"),
           [this] { print(NoticeKind::FilteredEntrance); });
    action("BitBtn4", QStringLiteral("Печать всех абонентов"), [this] { print(NoticeKind::Register); });
    action("BitBtn5", QStringLiteral("Печать всех абонентов с использованием фильтра"),
           [this] { print(NoticeKind::FilteredRegister); });
    action("BitBtn6", QStringLiteral("Одновременная печать квитанций за год и выбранный период начисления "),
           [this] { print(NoticeKind::Year); });
    action("BitBtn2", QStringLiteral("Настроить фильтр печати"), [this] {
        if (m_openPrintSettings)
            m_openPrintSettings();
    });

    // Edit1 goes into row 6, below the six action rows, and starts at "0".
    m_printed = new QLineEdit(kNotPrinted, this);
    m_printed->setObjectName(QStringLiteral("Edit1"));
    m_printed->setVisible(false);
    grid->addWidget(m_printed, row, 0);

    // Enter prints the current entrance, the print the window is mostly opened for.
    setDefaultButton(entrance);
}

bool NoticeWindow::printed() const {
    return m_printed->text() == kPrinted;
}

void NoticeWindow::showEvent(QShowEvent* event) {
    // Only non-spontaneous show events reset the flag, i.e. the program showing the window again,
    // not the window system re-exposing it.
    if (!event->spontaneous())
        m_printed->setText(kNotPrinted);
    shell::WorkstationWindow::showEvent(event);
}

void NoticeWindow::print(NoticeKind kind) {
    NoticeRequest request = m_desk.request(kind);
    // Only the two entrance prints carry an id, taken from the main window's current entrance (0
    // when there is none); the other prints leave request.id as request() made it.
    if (kind == NoticeKind::Entrance || kind == NoticeKind::FilteredEntrance)
        request.id = m_desk.currentEntrance();
    // On failure nothing is recorded: m_kind and the flag keep their values and the window stays
    // open.
    if (!m_desk.print(request, this))
        return;
    // m_kind and the flag must be set before accept(), because accept() leads into done(), which
    // reads both to decide on the charge date offer.
    m_kind = kind;
    m_printed->setText(kPrinted);
    accept();
}

void NoticeWindow::done(int result) {
    // Visibility is read before the base done() hides the window, so a done() on a window already
    // hidden offers nothing and the offer comes once per closing.
    const bool wasOpen = isVisible();
    shell::WorkstationWindow::done(result);
    // Once the window is closed: the charge date of what was printed, for the entrance or for all.
    if (wasOpen && printed())
        m_desk.offerChargeDate(m_kind);
}

} // namespace notices
