#include "app/resources.h"

#include <QtGlobal>

void initResources()
{
    Q_INIT_RESOURCE(quillmarte);
}
