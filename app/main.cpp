#include "main.h"

#include "start_mes_app.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QWidget>

int tarno_app_main(const TarnoHostContext* context) {
    if (!context || !context->window)
        return 1;
    // The start-up runs on the host's event loop; a failure of it reaches the error log.
    startDetached(startMesApp(context->window, AppClock::system(), context->cookieProtector,
                              bizTagRawInputPipe(context->channels)));
    return 0;
}
