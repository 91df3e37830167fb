// placeholder: replaced by the graphics layer
