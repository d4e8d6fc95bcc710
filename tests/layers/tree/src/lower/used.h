// A header of a lower target the core uses.
#pragma once
