// TForm27 "Текст на квитанции": the banner text printed on every notice.
#pragma once

#include "app/shell/workstation_window.h"

#include <memory>

namespace db {
class DataSet;
}

namespace requisites {

class TForm27 : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit TForm27(const shell::ShellContext& context);
    ~TForm27() override;

    db::DataSet& banner() { return *m_banner; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::unique_ptr<db::DataSet> m_banner;
};

} // namespace requisites
