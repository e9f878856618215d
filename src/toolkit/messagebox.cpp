#include "toolkit/messagebox.h"

#include <QMessageBox>

namespace {
std::function<void(const MessageRequest&)>& Handler()
{
    static std::function<void(const MessageRequest&)> handler;
    return handler;
}
}

void SetMessageHandler(std::function<void(const MessageRequest&)> handler)
{
    Handler() = std::move(handler);
}

void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon, const QString& title)
{
    if (Handler()) {
        Handler()({text, icon, title});
        return;
    }
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information, title, text,
                    QMessageBox::Ok, parent);
    box.setObjectName("MessageBox");
    box.exec();
}
