/*
 * Builds the one shared instance on first use.
 */
#include "Platform/NotificationCenter.h"

NotificationCenter &NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}
