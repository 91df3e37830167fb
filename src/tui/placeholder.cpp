// placeholder: replaced by the framework layer
