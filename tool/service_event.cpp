/*
 * Sets the service's named event once if it exists; unique_handle closes it on return.
 */
#include "service_event.h"

#include "win_handles.h"

namespace z7::tool {

void signalKeyService()
{
    const unique_handle event(OpenEventW(EVENT_ALL_ACCESS, FALSE, kServiceEventName));
    if (event)
        SetEvent(event.get());
}

} // namespace z7::tool
