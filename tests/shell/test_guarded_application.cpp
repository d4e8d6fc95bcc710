// A failure that escapes an event handler is shown and the program goes on.
#include "platform/db/error.h"
#include "shell/windows/guarded_application.h"

#include <QPushButton>
#include <QtTest>

class TestGuardedApplication : public QObject {
    Q_OBJECT
private slots:
    void failureInHandlerIsShownNotFatal() {
        // The cast holds only because main constructs a shell::GuardedApplication before running
        // the test, so QCoreApplication::instance() returns that object.
        auto* application = static_cast<shell::GuardedApplication*>(QCoreApplication::instance());
        QStringList shown;
        application->setFailureHandler([&shown](const QString& text) { shown << text; });
        QPushButton button;
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&clicks] {
            // Only the first click throws, so the second click checks that the slot stays
            // connected and that the failure handler is not called again.
            if (++clicks == 1)
                throw db::Error(QStringLiteral("server closed the connection unexpectedly"));
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(shown, QStringList{QStringLiteral("server closed the connection unexpectedly")});
        QTest::mouseClick(&button, Qt::LeftButton); // the window still works
        QCOMPARE(clicks, 2);
        QCOMPARE(shown.size(), 1);
    }
};

// main is written out instead of using QTEST_MAIN so that the test runs under a GuardedApplication
// rather than a plain QApplication.
int main(int argc, char** argv) {
    shell::GuardedApplication application(argc, argv);
    TestGuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_guarded_application.moc"
