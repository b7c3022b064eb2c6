#include "main.h"

#include <QWidget>

int tarno_app_main(const TarnoHostContext* context) {
    if (!context || !context->window)
        return 1;
    context->window->show();
    return 0;
}
