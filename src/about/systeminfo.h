#pragma once

namespace quillet {

class Registry;
class Services;

// Starts the system information program that the registry names, or tells the user there is none.
void StartSysInfo(Registry& registry, Services& services);

} // namespace quillet
