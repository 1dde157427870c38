// Placed ahead of Qt's own headers on the core's include path: any Qt Gui header
// pulled into lanvira_core stops the build here.
#error "lanvira_core must not include Qt Gui headers; user interface code belongs in src/ui"
