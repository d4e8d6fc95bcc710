// A header of a window target above the core.
#pragma once
