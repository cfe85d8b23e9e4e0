/*
 * Answers one icon request from the resources and passes the others on to the proxied style.
 */
#include "app/appstyle.h"

QIcon AppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                             const QWidget* widget) const
{
    if (standardIcon == SP_LineEditClearButton)
        return QIcon(QStringLiteral(":/quillmarte/icons/clear.png"));
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}
