// Stock quantities of an article and the one place every change of them goes through.
#pragma once
