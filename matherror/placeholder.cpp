// Replaced by the error dispatcher.
