// The about box: picture, program name and version, purpose.
#include "accessories/windows/about_window.h"

#include "platform/cli/version.h"
#include "platform/ui/dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>

namespace accessories {

AboutWindow::AboutWindow(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm19"), QStringLiteral("О программе")) {
    // Adding Qt::Tool to the flags already set keeps the base window's flags and makes the box a
    // tool window.
    setWindowFlags(windowFlags() | Qt::Tool);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // The picture comes from the style's standard computer icon at 64 × 64, so no image file is
    // needed.
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* program = new QLabel(QStringLiteral("Программа "), this);
    program->setObjectName(QStringLiteral("Label1"));
    // The version after "Корвел V" is whatever cli::shortVersion() returns, so the box follows
    // that function.
    auto* name = new QLabel(QStringLiteral("Корвел V") + cli::shortVersion(), this);
    name->setObjectName(QStringLiteral("Label2"));
    QFont bold = name->font();
    bold.setBold(true);
    // The name is enlarged relative to the label's own font (for example 10 pt becomes 14 pt), so
    // it scales with the system font.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    name->setFont(bold);
    auto* purpose =
        new QLabel(QStringLiteral("Программа предназначена для автоматизации рабочего места менеджера, "
                                  "занимающегося установкой и обслуживанием домофонов: учёт абонентов, "
                                  "приём платежей, печать квитанций, обмен файлами с банками, "
                                  "заявки на ремонт."),
                   this);
    purpose->setObjectName(QStringLiteral("Label3"));
    purpose->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    // The picture spans rows 0 and 1 of column 0, so the title and the paragraph both sit to its
    // right.
    grid->addWidget(picture, 0, 0, 2, 1);
    auto* title = new QHBoxLayout;
    title->setSpacing(0);
    title->addWidget(program);
    title->addWidget(name);
    title->addStretch(1);
    grid->addLayout(title, 0, 1);
    grid->addWidget(purpose, 1, 1);
    // Column 1 takes all the extra width, so the paragraph wraps inside it while the picture
    // column stays as narrow as the icon.
    grid->setColumnStretch(1, 1);
    setMinimumWidth(420);
}

void AboutWindow::open() {
    dialogs().showModal(this);
}

} // namespace accessories
