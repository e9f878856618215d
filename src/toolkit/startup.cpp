#include "toolkit/startup.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

void InitToolkit()
{
    Q_INIT_RESOURCE(resources);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The window designs were laid out for a small, narrow sans-serif face; the toolkit's
    // default 9 pt face clips captions such as "Logo..." in their designed widths.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStretch(QFont::SemiCondensed);
    font.setPixelSize(11);
    QApplication::setFont(font);
}
