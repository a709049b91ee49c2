// The answer of a scan stage for one packet.
#pragma once

enum class scan_result { scan_continue, scan_end };
