#include "toolkit/startup.h"

#include <QApplication>
#include <QStyleFactory>

void InitToolkit()
{
    Q_INIT_RESOURCE(resources);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}
